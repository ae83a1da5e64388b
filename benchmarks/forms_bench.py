#!/usr/bin/env python3
"""Bytes on disk and time of each output form of ev-export --format, against the plain files.

ev-export writes 10,000 events (100 spills of 100) with the bundled geometry
in each form alone (heprep, heprep.gz, heprep.zip, phoenix), with the quick-look
pictures beside the plain files (heprep,svg) and in all five at once; the runs
alternate, so that a change in the machine's load falls on all of them alike. Prints, for each, the median wall time and its
ratio to heprep's, and the bytes of its files (their sizes, and the disk space
their blocks take) and their ratio to heprep's. Targets: heprep.gz at most 8 %
of the bytes and 1.5 x the time; heprep.zip and phoenix no slower than heprep; heprep,svg at most 1.3 x heprep's
time.
"""

import os
import shutil
import sys

import benchlib

SPILLS = 100
FORMS = ("heprep", "heprep.gz", "heprep.zip", "phoenix", "heprep,svg", "heprep,heprep.gz,heprep.zip,phoenix,svg")
TIME_TARGETS = {"heprep.gz": 1.5, "heprep.zip": 1.0, "phoenix": 1.0, "heprep,svg": 1.3}
GZIP_BYTES_TARGET = 0.08


def run_form(ctx, spills, form, events):
    """One run writing the form; returns (seconds, bytes of the files, bytes of their blocks)."""
    seconds, _, out = benchlib.run_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events, keep=True,
                                          options=["--format", form])
    sizes = [os.stat(os.path.join(out, name)) for name in os.listdir(out)]
    shutil.rmtree(os.path.dirname(out))
    return seconds, sum(s.st_size for s in sizes), sum(s.st_blocks * 512 for s in sizes)


def run(ctx):
    events = SPILLS * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(SPILLS)
    print("== Output forms: ev-export --format F over %d events (%d spills), bundled geometry, %d runs each, "
          "alternating" % (events, SPILLS, ctx.runs))
    seconds = {form: [] for form in FORMS}
    sizes = {}
    for _ in range(ctx.runs):
        for form in FORMS:
            s, size, blocks = run_form(ctx, spills, form, events)
            seconds[form].append(s)
            sizes[form] = (size, blocks)
    plain_seconds = benchlib.summary(seconds["heprep"])[0]
    plain_size, plain_blocks = sizes["heprep"]
    for form in FORMS:
        time_ratio = benchlib.summary(seconds[form])[0] / plain_seconds
        size, blocks = sizes[form]
        verdicts = []
        if form in TIME_TARGETS:
            target = TIME_TARGETS[form]
            verdicts.append("time target at most %.1f x: %s" % (target, "met" if time_ratio <= target else "missed"))
        if form == "heprep.gz":
            verdicts.append("bytes target at most %.0f %%: %s" % (
                100 * GZIP_BYTES_TARGET, "met" if size <= GZIP_BYTES_TARGET * plain_size else "missed"))
        print("  %-40s %s s (%.2f x heprep); %s bytes (%.2f %%), %s on disk (%.2f %%)%s"
              % (form, benchlib.spread(seconds[form]), time_ratio, format(size, ","), 100.0 * size / plain_size,
                 format(blocks, ","), 100.0 * blocks / plain_blocks,
                 "".join("\n  %-40s   %s" % ("", v) for v in verdicts)))
    return {"seconds": seconds, "sizes": sizes}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv)


if __name__ == "__main__":
    sys.exit(main())
