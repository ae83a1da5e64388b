#!/usr/bin/env python3
"""Every benchmark in one session: the writer and its number formatter, the whole export against
its floor, scaling, the memory of a long spill line, worker processes, the Python path, the output
forms, deflate levels.

    benchmarks/run_benchmarks.py [--build build-release] [--runs 3] [--base-spills 10]

The programs come from a Release build (make bench builds it). Output files go
to a temporary folder that is removed at the end.
"""

import argparse
import os
import sys
import time

import benchlib
import deflate_bench
import export_bench
import format_bench
import forms_bench
import jobs_bench
import memory_bench
import python_bench
import scaling_bench
import shards_bench
import terminate_bench
import writer_bench


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="Release build folder (default build-release)")
    parser.add_argument("--runs", type=int, default=3, help="runs per figure (default 3)")
    parser.add_argument("--base-spills", type=int, default=10,
                        help="spills of 100 events in the 1x scaling run and the Python path (default 10)")
    parser.add_argument("--python-baseline", help="another build whose Python module the module is compared with")
    args = parser.parse_args(argv)
    start = time.perf_counter()
    ctx = benchlib.Context(args.build, args.runs)
    try:
        writer_bench.run(ctx)
        format_bench.run(ctx)
        export = export_bench.run(ctx)
        scaling_bench.run(ctx, args.base_spills, export)
        memory_bench.run(ctx)
        jobs_bench.run(ctx)
        python_bench.run(ctx, args.base_spills, args.python_baseline and os.path.abspath(args.python_baseline))
        forms_bench.run(ctx)
        deflate_bench.run(ctx)
        shards_bench.run(ctx, 200)
        terminate_bench.run(ctx, 10000)
    finally:
        ctx.close()
    print("== All benchmarks took %.0f s" % (time.perf_counter() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
