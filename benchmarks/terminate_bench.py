#!/usr/bin/env python3
"""How long ev-export takes to end after SIGTERM (a batch system's time limit) in the middle of a large spill.

A spill of 10,000 events is exported, with the plain files alone and with the
shared forms, in one process and with workers; SIGTERM is sent at several
moments of its export. Printed: the time from the signal to the command's end,
the worst case, and whether the spills finished before it are all in place.

    benchmarks/terminate_bench.py [--build build-release] [--events 10000] [--runs 3]
"""

import argparse
import os
import signal
import subprocess
import sys
import time
import zipfile

import benchlib

CASES = [("heprep, in one process", ["--format", "heprep"]),
         ("heprep, 2 workers", ["--format", "heprep", "--jobs", "2"]),
         ("heprep,heprep.gz,heprep.zip,phoenix, 1 worker", ["--format", "heprep,heprep.gz,heprep.zip,phoenix"]),
         ("heprep,heprep.gz,heprep.zip,phoenix, 2 workers",
          ["--format", "heprep,heprep.gz,heprep.zip,phoenix", "--jobs", "2"])]


def make_input(ctx, events):
    """Two small spills, then one of the given events: the small ones are finished when the signal comes."""
    small = os.path.join(ctx.scratch, "small.jsonl")
    large = os.path.join(ctx.scratch, "large.jsonl")
    subprocess.run([sys.executable, benchlib.GENERATOR, "--spills", "2", "--events", "10", "-o", small], check=True)
    subprocess.run([sys.executable, benchlib.GENERATOR, "--spills", "1", "--events", str(events), "--run", "7",
                    "-o", large], check=True)
    return [small, large]


def hidden_events(dest):
    """Event files of the large spill written so far, in the run's own folders."""
    count = 0
    for root, _, files in os.walk(dest):
        if os.sep + ".ev-export-" in root:
            count += sum(1 for f in files if f.startswith("DROVEvent_7_"))
    return count


def one(ctx, inputs, options, fraction, events):
    dest = os.path.join(ctx.fresh_folder("terminate"), "out")
    process = subprocess.Popen([ctx.program("bin", "ev-export"), "--quiet", "--dest", dest] + options + inputs,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 600
    while hidden_events(dest) < fraction * events and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    sent = time.perf_counter()
    process.send_signal(signal.SIGTERM)
    stdout, _ = process.communicate()
    seconds = time.perf_counter() - sent
    small = sorted(n for n in os.listdir(dest) if n.startswith("DROVEvent_1862_") and n.endswith(".heprep"))
    whole = len(small) == 20 and not any(n.startswith("DROVEvent_7_") for n in os.listdir(dest))
    if "--format" in options and "heprep.zip" in options[options.index("--format") + 1]:
        with zipfile.ZipFile(os.path.join(dest, "DROVEvents_1862.heprep.zip")) as archive:
            whole = whole and len(archive.namelist()) == 20 and archive.testzip() is None
    whole = whole and not any(n.startswith(".") for n in os.listdir(dest))
    return seconds, whole, stdout.strip()


def run(ctx, events):
    print("== SIGTERM in the middle of a spill of %d events: seconds from the signal to the command's end" % events)
    inputs = make_input(ctx, events)
    worst = 0.0
    for name, options in CASES:
        times, kept = [], True
        for fraction in (0.1, 0.5, 0.9)[:max(1, ctx.runs)]:
            seconds, whole, _ = one(ctx, inputs, options, fraction, events)
            times.append(seconds)
            kept = kept and whole
        worst = max(worst, max(times))
        print("  %-48s %s s; the finished spills %s" % (name, benchlib.spread(times, "%.2f"),
                                                        "in place, in every form" if kept else "NOT all in place"))
    print("  worst case: %.2f s (target: within 5 s)" % worst)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="Release build folder (default build-release)")
    parser.add_argument("--events", type=int, default=10000, help="events of the large spill (default 10000)")
    parser.add_argument("--runs", type=int, default=3, help="moments of the spill to signal at, up to 3")
    args = parser.parse_args(argv)
    ctx = benchlib.Context(args.build, args.runs)
    try:
        run(ctx, args.events)
    finally:
        ctx.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
