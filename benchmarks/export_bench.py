#!/usr/bin/env python3
"""The whole export against its I/O floor.

ev-export --jobs 1 writes 10,000 events (100 spills of 100) in the default form
with the bundled geometry. Beside it, in the same invocation, bench_write_floor
writes the bytes of the files that export produced, into as many fresh files:
(a) with one write call per file, (b) with one write call per line of the
event's data, as a writer flushing every line (the module's) would. Prints
events per second of each and the ratios export/(a), with its target, and
export/(b), medians of the runs.
"""

import os
import re
import subprocess
import sys

import benchlib

SPILLS = 100
TARGET_RATIO_A = 4.0


def floor_seconds(ctx, mode, geometry, source):
    dest = ctx.fresh_folder("floor-" + mode)
    command = [ctx.program("benchmarks", "bin", "bench_write_floor"), mode, geometry, source, dest,
               str(ctx.runs)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    seconds = [float(s) for s in re.findall(r"seconds=([0-9.]+)", output)]
    calls = int(re.search(r"write_calls=(\d+)", output).group(1))
    bytes_written = int(re.search(r"bytes=(\d+)", output).group(1))
    return seconds, calls, bytes_written


def run(ctx):
    events = SPILLS * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(SPILLS)
    geometry = benchlib.BUNDLED_GEOMETRY
    print("== Whole export, --jobs 1: %d events (%d spills), bundled geometry, %d runs" % (events, SPILLS, ctx.runs))

    export, peaks = [], []
    kept = None
    for i in range(ctx.runs):
        seconds, peak, out = benchlib.run_export(ctx, spills, geometry, events, keep=(i == ctx.runs - 1),
                                                 options=("--jobs", "1"))
        export.append(seconds)
        peaks.append(peak)
        kept = out or kept
    whole, _, total_bytes = floor_seconds(ctx, "whole", geometry, kept)
    lines, line_calls, _ = floor_seconds(ctx, "lines", geometry, kept)

    print("  output: %d files, %.1f MB; floor (b) makes %d write calls" % (events, total_bytes / 1e6, line_calls))
    for label, seconds in (("ev-export", export), ("floor (a), one write a file", whole),
                           ("floor (b), one write a data line", lines)):
        rates = [events / s for s in seconds]
        print("  %-34s %s events/s" % (label, benchlib.spread(rates, "%.0f")))
    export_median = benchlib.summary(export)[0]
    ratio_a = export_median / benchlib.summary(whole)[0]
    ratio_b = export_median / benchlib.summary(lines)[0]
    print("  export/(a) = %.2f   (target at most %.0f: %s)"
          % (ratio_a, TARGET_RATIO_A, "met" if ratio_a <= TARGET_RATIO_A else "missed"))
    print("  export/(b) = %.2f" % ratio_b)
    return {"spills": SPILLS, "export_s": export, "peak_mib": peaks, "floor_a_s": whole, "floor_b_s": lines,
            "ratio_a": ratio_a, "ratio_b": ratio_b}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv)


if __name__ == "__main__":
    sys.exit(main())
