#!/usr/bin/env python3
"""The writer alone: lines per second for one typical event's calls, every line flushed to a file.

Runs the Google Benchmark program bench_writer with repetitions and reports
the median, min and max of its lines per second.
"""

import json
import subprocess
import sys

import benchlib


def run(ctx):
    repetitions = max(ctx.runs, 5)
    print("== Writer: one typical event, %d repetitions" % repetitions)
    command = [ctx.program("benchmarks", "bin", "bench_writer"), "--benchmark_format=json",
               "--benchmark_repetitions=%d" % repetitions]
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    runs = [b for b in report["benchmarks"] if b.get("run_type") == "iteration"]
    rates = [b["items_per_second"] for b in runs]
    lines = runs[0]["lines_per_event"]
    print("  %d lines per event: %s lines/s" % (lines, benchlib.spread(rates, "%.0f")))
    return {"lines_per_s": benchlib.summary(rates)[0]}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, default_runs=5)


if __name__ == "__main__":
    sys.exit(main())
