#!/usr/bin/env python3
"""The writer alone: lines per second for one typical event's calls, every line flushed to a file
(the module's way), and into memory (ev-export's).

Runs the Google Benchmark program bench_writer with repetitions and reports
the median, min and max of its lines per second for each.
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
    figures = {}
    for name, label in (("BM_WriteTypicalEvent", "to a file"), ("BM_WriteTypicalEventInMemory", "into memory")):
        runs = [b for b in report["benchmarks"] if b.get("run_type") == "iteration" and b["run_name"] == name]
        rates = [b["items_per_second"] for b in runs]
        lines = runs[0]["lines_per_event"]
        print("  %d lines per event, %-11s %s lines/s" % (lines, label + ":", benchlib.spread(rates, "%.0f")))
        figures[label] = benchlib.summary(rates)[0]
    return {"lines_per_s": figures["to a file"], "lines_per_s_in_memory": figures["into memory"]}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, default_runs=5)


if __name__ == "__main__":
    sys.exit(main())
