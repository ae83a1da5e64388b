#!/usr/bin/env python3
"""Shards into one folder against one plain run, with the shared forms.

The same input (20,000 events in 200 spills by default) is exported once by a
plain `ev-export --jobs 1` and then by 10 `--shard I/10` runs into one folder,
twice (into an empty folder, then again into the full one), first all at once,
as an array job runs them, then one at a time, which shows their own cost on a
machine whose cores other work takes. Printed:
each run's wall and CPU time, the shards' sum against the plain run (target:
at most 1.5x), whether every file equals the plain run's byte for byte, and
whether anything is left over (hidden folders, shares, temporaries).

    benchmarks/shards_bench.py [--build build-release] [--runs 1] [--base-spills 200] [--shards 10]
"""

import argparse
import filecmp
import os
import subprocess
import sys
import time

import benchlib

FORMS = "heprep,heprep.gz,heprep.zip,phoenix"
TARGET = 1.5


def start(ctx, dest, spills, extra):
    command = [ctx.program("bin", "ev-export"), "--quiet", "--format", FORMS, "--dest", dest] + extra + [spills]
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE), time.perf_counter()


def finish(process, started):
    """Waits for the run; (wall s, CPU s of it and its workers)."""
    return finish_any({process.pid: (process, started)})


def finish_any(running):
    """Waits for whichever of the runs (pid -> (process, start)) ends first and takes it out of running;
    its (wall s from its start to its own end, CPU s of it and its workers)."""
    pid, status, usage = os.wait4(-1, 0)
    while pid not in running:  # a child of no run here
        pid, status, usage = os.wait4(-1, 0)
    wall = time.perf_counter()
    process, started = running.pop(pid)
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    if process.returncode != 0:
        sys.exit("benchmarks: ev-export failed (%d): %s" % (process.returncode, errors[-2000:]))
    return wall - started, usage.ru_utime + usage.ru_stime


def same_files(plain, other):
    """(files compared, names that differ or are missing, names left over in other)"""
    names = sorted(os.listdir(plain))
    differ = [n for n in names if not os.path.exists(os.path.join(other, n))
              or not filecmp.cmp(os.path.join(plain, n), os.path.join(other, n), shallow=False)]
    extra = sorted(set(os.listdir(other)) - set(names))
    return len(names), differ, extra


def shards_into(ctx, dest, spills, shards, at_once):
    """Runs the shards, at most at_once at a time; (wall s, CPU s) of each, timed to its own end."""
    figures, running = [], {}
    for i in range(shards):
        if len(running) == at_once:
            figures.append(finish_any(running))
        process, started = start(ctx, dest, spills, ["--shard", "%d/%d" % (i, shards)])
        running[process.pid] = (process, started)
    while running:
        figures.append(finish_any(running))
    return figures


def run(ctx, base_spills, shards=10, at_once=None):
    print("== Shards into one folder with %s: %d spills of %d events, %d shards"
          % (FORMS, base_spills, benchlib.EVENTS_PER_SPILL, shards))
    spills = ctx.spills(base_spills)
    plain = os.path.join(ctx.fresh_folder("plain"), "out")
    plain_wall, plain_cpu = finish(*start(ctx, plain, spills, ["--jobs", "1"]))
    print("  plain --jobs 1: %.1f s wall, %.1f s CPU" % (plain_wall, plain_cpu))
    # At once, as an array job runs them; one at a time, as a busy farm may, which no other load can swell.
    rounds = [("at once", at_once or shards), ("one at a time", 1)]
    for mode, width in rounds:
        dest = os.path.join(ctx.fresh_folder("shards"), "out")
        for label in ("into an empty folder", "again, into the full folder"):
            report(shards, mode, label, shards_into(ctx, dest, spills, shards, width), plain, dest,
                   plain_wall, plain_cpu)


def report(shards, mode, label, figures, plain, dest, plain_wall, plain_cpu):
    walls = [w for w, _ in figures]
    cpus = [c for _, c in figures]
    ratio = sum(walls) / plain_wall
    count, differ, extra = same_files(plain, dest)
    print("  %d shards %s, %s: each %s s wall; sum %.1f s wall (%.2fx the plain run: target %.1fx, %s), "
          "%.1f s CPU (%.2fx)"
          % (shards, mode, label, benchlib.spread(walls), sum(walls), ratio, TARGET,
             "met" if ratio <= TARGET else "missed", sum(cpus), sum(cpus) / plain_cpu))
    print("    %d files compared with the plain run: %s; left over: %s"
          % (count, "all equal byte for byte" if not differ else "%d differ (%s)" % (len(differ), differ[:3]),
             ", ".join(extra) if extra else "nothing"))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="Release build folder (default build-release)")
    parser.add_argument("--base-spills", type=int, default=200, help="spills of 100 events (default 200)")
    parser.add_argument("--shards", type=int, default=10, help="shards (default 10)")
    args = parser.parse_args(argv)
    ctx = benchlib.Context(args.build, 1)
    try:
        run(ctx, args.base_spills, args.shards)
    finally:
        ctx.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
