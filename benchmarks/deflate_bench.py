#!/usr/bin/env python3
"""Deflate libraries and levels on exported events: the measurement the gzip copies' level is chosen by.

ev-export writes 2,000 events (20 spills of 100) with the bundled geometry;
bench_deflate_levels then compresses every file with zlib (whole files, at
its default level 6 and at 1), libdeflate 1 to 7 and ISA-L 0 to 3 (the rest
of every file after the geometry, whose blocks count once per file), and
prints the CPU seconds, MB/s of event files and bytes of each, against zlib
at 6. The level chosen is the fastest whose files are no larger than zlib's.
"""

import subprocess
import sys

import benchlib

SPILLS = 20


def run(ctx):
    print("== Deflate levels: %d events of the bundled geometry, each library compressing every file 3 times"
          % (SPILLS * benchlib.EVENTS_PER_SPILL))
    program = ctx.program("benchmarks", "bin", "bench_deflate_levels")
    _, out = benchlib.measure_export(ctx, ctx.spills(SPILLS), benchlib.BUNDLED_GEOMETRY,
                                     SPILLS * benchlib.EVENTS_PER_SPILL, keep=True, options=["--jobs", "1"])
    table = subprocess.run([program, out], check=True, capture_output=True, text=True).stdout
    for line in table.splitlines():
        print("  " + line)


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, default_runs=1)


if __name__ == "__main__":
    sys.exit(main())
