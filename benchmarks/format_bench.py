#!/usr/bin/env python3
"""The writer's number formatter: the same text as printf's %g, and its speed.

Runs bench_general_format over every family of hard values (tens of millions, compared
value by value with snprintf("%g")), then times FormatGeneral6, std::to_chars (general, 6)
and snprintf on helix coordinates. Fails when any value differs.
"""

import re
import subprocess
import sys

import benchlib

MILLIONS_PER_FAMILY = 10


def run(ctx):
    print("== Number formatter: %d million values a family against %%g" % MILLIONS_PER_FAMILY)
    command = [ctx.program("benchmarks", "bin", "bench_general_format"), str(MILLIONS_PER_FAMILY)]
    result = subprocess.run(command, capture_output=True, text=True)
    for family, values, differing in re.findall(r"family=(.+) values=(\d+) differing=(\d+)", result.stdout):
        print("  %-20s %d values, %s differing" % (family, int(values), differing))
    speeds = dict((name, float(ns)) for name, ns in re.findall(r"formatter=(\S+) ns_per_value=([0-9.]+)",
                                                                result.stdout))
    for name, ns in speeds.items():
        print("  %-15s %6.1f ns a helix coordinate (%.2f x FormatGeneral6)" % (name, ns, ns / speeds["FormatGeneral6"]))
    if result.returncode != 0:
        sys.exit("benchmarks: FormatGeneral6 differs from %%g:\n%s" % result.stderr[-2000:])
    return {"ns_per_value": speeds}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, default_runs=1)


if __name__ == "__main__":
    sys.exit(main())
