#!/usr/bin/env python3
"""Speed-up of ev-export --jobs N against --jobs 1, and the peak memory of its largest process.

ev-export writes 10,000 events (100 spills of 100) with the bundled geometry,
with N = 1, 2, 4 and 8 worker processes; the runs of the four alternate, so
that a change in the machine's load falls on all of them alike. The speed-up
of N is the median time of --jobs 1 over the median time of --jobs N; the
target is at least 0.75 x N where N cores are free. Peak memory is ru_maxrss
of the largest process of the run (a worker, or the command itself).

Then the same events in all four forms (plain files, gzip copies, the run's
archive and its Phoenix file), --jobs 1 against --jobs 8, alternating: the
target is a speed-up of at least 5 where 8 cores are free.
"""

import os
import sys

import benchlib

SPILLS = 100
JOBS = (1, 2, 4, 8)
TARGET_EFFICIENCY = 0.75
EVERY_FORM = "heprep,heprep.gz,heprep.zip,phoenix"
FORMS_JOBS = (1, 8)
FORMS_TARGET = 5.0


def cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def run(ctx):
    events = SPILLS * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(SPILLS)
    load = os.getloadavg()
    print("== Worker processes: --jobs N over %d events (%d spills), bundled geometry, %d runs each, alternating"
          % (events, SPILLS, ctx.runs))
    print("  %d cores for this process; load average before the runs %.1f, %.1f, %.1f (1, 5, 15 min)"
          % ((cores(),) + load))
    seconds = {n: [] for n in JOBS}
    peaks = {n: [] for n in JOBS}
    for _ in range(ctx.runs):
        for n in JOBS:
            s, peak, _ = benchlib.run_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events, options=["--jobs", str(n)])
            seconds[n].append(s)
            peaks[n].append(peak)
    one = benchlib.summary(seconds[1])[0]
    for n in JOBS:
        speedup = one / benchlib.summary(seconds[n])[0]
        target = TARGET_EFFICIENCY * n
        verdict = "" if n == 1 else "   (target at least %.2f: %s)" % (target, "met" if speedup >= target else "missed")
        print("  --jobs %d: %s s, %s events/s, speed-up %.2f, peak %s MiB%s"
              % (n, benchlib.spread(seconds[n]), benchlib.spread([events / s for s in seconds[n]], "%.0f"), speedup,
                 benchlib.spread(peaks[n], "%.1f"), verdict))
    print("  load average after the runs %.1f, %.1f, %.1f" % os.getloadavg())
    forms = run_every_form(ctx, spills, events)
    return {"seconds": seconds, "peaks": peaks, "every form": forms}


def run_every_form(ctx, spills, events):
    print("== Worker processes, every form (%s): --jobs %s over %d events, %d runs each, alternating"
          % (EVERY_FORM, " and ".join(str(n) for n in FORMS_JOBS), events, ctx.runs))
    print("  load average before the runs %.1f, %.1f, %.1f" % os.getloadavg())
    seconds = {n: [] for n in FORMS_JOBS}
    for _ in range(ctx.runs):
        for n in FORMS_JOBS:
            s, _, _ = benchlib.run_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events,
                                          options=["--jobs", str(n), "--format", EVERY_FORM])
            seconds[n].append(s)
    one = benchlib.summary(seconds[1])[0]
    for n in FORMS_JOBS:
        speedup = one / benchlib.summary(seconds[n])[0]
        verdict = "" if n == 1 else "   (target at least %.2f: %s)" % (FORMS_TARGET,
                                                                      "met" if speedup >= FORMS_TARGET else "missed")
        print("  --jobs %d: %s s, %s events/s, speed-up %.2f%s"
              % (n, benchlib.spread(seconds[n]), benchlib.spread([events / s for s in seconds[n]], "%.0f"), speedup,
                 verdict))
    print("  load average after the runs %.1f, %.1f, %.1f" % os.getloadavg())
    return seconds


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv)


if __name__ == "__main__":
    sys.exit(main())
