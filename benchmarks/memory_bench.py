#!/usr/bin/env python3
"""Peak memory of ev-export for one long spill line.

One physics spill of 2,000 events (a line of about 10 MB, from the sample
generator) is exported with the bundled geometry; the peak resident memory of
the ev-export process is set against the target: 4 times the line plus 16 MiB.
Prints the line's size, the peak (median, min and max of the runs) and the
ratio of the peak to the target.
"""

import os
import subprocess
import sys

import benchlib

EVENTS = 2000


def run(ctx):
    spills = os.path.join(ctx.scratch, "one-long-spill.jsonl")
    subprocess.run([sys.executable, benchlib.GENERATOR, "--spills", "1", "--events", str(EVENTS), "-o", spills],
                   check=True)
    with open(spills, "rb") as f:
        longest = max(len(line) for line in f)
    line_mib = longest / (1024.0 * 1024.0)
    target = 4 * line_mib + 16
    print("== Memory: one spill line of %d events (%.1f MiB), %d runs" % (EVENTS, line_mib, ctx.runs))
    peaks = []
    for _ in range(ctx.runs):
        _, peak, _ = benchlib.run_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, EVENTS)
        peaks.append(peak)
    peak = benchlib.summary(peaks)[0]
    print("  peak resident memory       %s MiB" % benchlib.spread(peaks, "%.1f"))
    print("  peak / (4 x line + 16 MiB) = %.2f   (target at most 1: %s)"
          % (peak / target, "met" if peak <= target else "missed"))
    return {"line_mib": line_mib, "peak_mib": peaks}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv)


if __name__ == "__main__":
    sys.exit(main())
