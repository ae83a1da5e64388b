#!/usr/bin/env python3
"""Peak memory of ev-export for one long spill line, read by simdjson or left to jsoncpp.

Lines of about --mib MiB (default 20): a spill of the sample generator as it is (read by
simdjson), with NaN in it (simdjson too), with a repeated key (left to jsoncpp, whose tree
takes some 13 times the line), and two lines left to jsoncpp whose trees take about 15 and
48 times the line, the first just within the limit, the second past it (refused). Prints each
line's size, the command's peak resident memory, whether the line was refused, and the peak
against the two rules of docs/scaling.md: 12 MiB + 14 x the line for a line simdjson reads,
12 MiB + 20 x the line for one left to jsoncpp.

    cmake --build build --target ev-export bench_peak_memory
    python3 benchmarks/fallback_memory_bench.py --build build [--mib 20] [--runs 3]
"""

import json
import os
import subprocess
import sys

import benchlib


def lines(spill_line, size):
    """(name, text, rule factor) of every line measured."""
    head = spill_line[:-1]
    zeros = ",".join(["0"] * max(1, size // 2))
    # About 15 times the line for jsoncpp's tree: zeros (48 times) among long strings (3.7 times).
    mixed_zeros = ",".join(["0"] * (size * 27 // 200))
    mixed_strings = ",".join(['"' + "a" * 40 + '"'] * (size * 73 // 4300))
    return [
        ("a spill, read by simdjson", spill_line, 14),
        ("the spill with NaN, read by simdjson", head + ', "note": NaN}', 14),
        ("the spill with a repeated key, left to jsoncpp", head + ', "note": 1, "note": 2}', 20),
        ("zeros and strings, left to jsoncpp", '{"run_number": 1, "run_number": 1, "a": [%s], "b": [%s]}'
         % (mixed_zeros, mixed_strings), 20),
        ("zeros, left to jsoncpp: refused", '{"run_number": 1, "run_number": 1, "a": [%s]}' % zeros, 20),
    ]


def run(ctx, mib):
    size = int(mib * 1024 * 1024)
    work = ctx.fresh_folder("fallback")
    generated = os.path.join(work, "generated.jsonl")
    events = max(1, size // 5200)  # a sample event takes some 5 kB of a line
    subprocess.run([sys.executable, benchlib.GENERATOR, "--spills", "1", "--events", str(events), "-o", generated],
                   check=True)
    with open(generated) as f:
        spill_line = [line.rstrip("\n") for line in f if '"recon_events"' in line][0]
    print("== Peak memory of one long spill line (--step 99999: read, not exported), %d runs" % ctx.runs)
    print("  %-48s %6s %22s %8s  %s" % ("line", "MiB", "peak MiB", "rule", "peak / rule"))
    for name, text, factor in lines(spill_line, size):
        path = os.path.join(work, "line.jsonl")
        with open(path, "w") as f:
            f.write(text + "\n")
        line_mib = len(text) / (1024.0 * 1024.0)
        rule = 12 + factor * line_mib
        peaks, refused = [], False
        for _ in range(ctx.runs):
            result = os.path.join(work, "measured.txt")
            with open(os.path.join(work, "stderr.txt"), "w+") as err:
                subprocess.run([ctx.program("benchmarks", "bin", "bench_peak_memory"), result,
                                ctx.program("bin", "ev-export"), "--quiet", "--step", "99999",
                                "--dest", os.path.join(work, "out"), path],
                               cwd=work, stdout=subprocess.DEVNULL, stderr=err)
                err.seek(0)
                refused = "more than the limit" in err.read()
            with open(result) as f:
                figures = dict(item.split("=") for item in f.read().split())
            peaks.append(int(figures["max_rss_kib"]) / 1024.0)
        peak = benchlib.summary(peaks)[0]
        print("  %-48s %6.1f %22s %8s  %.2f%s" % (name, line_mib, benchlib.spread(peaks, "%.0f"),
                                                  "12+%dx" % factor, peak / rule, "  (refused)" if refused else ""))


def main(argv=None):
    argv = list(sys.argv[1:] if argv is None else argv)
    mib = 20.0
    if "--mib" in argv:
        at = argv.index("--mib")
        mib = float(argv[at + 1])
        del argv[at:at + 2]
    return benchlib.script_main(__doc__, lambda ctx: run(ctx, mib), argv, default_runs=1)


if __name__ == "__main__":
    sys.exit(main())
