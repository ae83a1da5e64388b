#!/usr/bin/env python3
"""Cost per event and peak memory of ev-export against the size of the run and of the geometry.

Events: 1x, 10x and 100x a base run (default 10 spills of 100 events), bundled
geometry: the cost per event must stay flat and the peak resident memory must
not grow. Geometry: the bundled file 1x, 10x and 20x its size, over the base
run: the cost per event must grow linearly with the geometry's size.
"""

import os
import sys

import benchlib

MEMORY_TARGET = 0.10  # at most 10 % more peak memory from 1x to 100x the events
GEOMETRY_TIMES = (1, 10, 20)


def measure(ctx, spills, geometry, events, runs):
    seconds, peaks = [], []
    for _ in range(runs):
        s, peak, _ = benchlib.run_export(ctx, spills, geometry, events)
        seconds.append(s)
        peaks.append(peak)
    return [1000.0 * s / events for s in seconds], peaks


def run(ctx, base_spills, export=None):
    """export: the figures of export_bench.run, reused for the run of the same size."""
    print("== Scaling: ms per event and peak resident memory (ru_maxrss of the ev-export process)")
    rows = {}
    for times in (1, 10, 100):
        spills = base_spills * times
        events = spills * benchlib.EVENTS_PER_SPILL
        # The longest run is the one that matters for memory; one run of it keeps the session short.
        runs = 1 if times == 100 else ctx.runs
        if export is not None and export["spills"] == spills:
            per_event = [1000.0 * s / events for s in export["export_s"]]
            peaks = export["peak_mib"]
            runs = len(per_event)
        else:
            per_event, peaks = measure(ctx, ctx.spills(spills), benchlib.BUNDLED_GEOMETRY, events, runs)
        rows[times] = (per_event, peaks)
        print("  events %4dx (%6d): %s ms/event, peak %s MiB (%d run%s)"
              % (times, events, benchlib.spread(per_event), benchlib.spread(peaks, "%.1f"), runs,
                 "" if runs == 1 else "s"))
    cost_ratio = benchlib.summary(rows[100][0])[0] / benchlib.summary(rows[1][0])[0]
    memory_growth = max(rows[100][1]) / max(rows[1][1]) - 1.0
    print("  cost per event 100x/1x = %.2f (flat is 1)" % cost_ratio)
    print("  peak memory 100x vs 1x: %+.1f %% (target within %d %%: %s)"
          % (100 * memory_growth, 100 * MEMORY_TARGET, "met" if abs(memory_growth) <= MEMORY_TARGET else "missed"))

    events = base_spills * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(base_spills)
    costs = {}
    for times in GEOMETRY_TIMES:
        geometry = ctx.geometry(times)
        per_event, peaks = measure(ctx, spills, geometry, events, ctx.runs)
        costs[times] = benchlib.summary(per_event)[0]
        print("  geometry %2dx (%7d bytes): %s ms/event, peak %s MiB"
              % (times, os.path.getsize(geometry), benchlib.spread(per_event), benchlib.spread(peaks, "%.1f")))
    low, high = GEOMETRY_TIMES[0], GEOMETRY_TIMES[-1]
    slope = (costs[high] - costs[low]) / (high - low)
    for times in GEOMETRY_TIMES[1:-1]:
        expected = costs[low] + slope * (times - low)
        print("  geometry %dx: %.3f ms/event, %.3f on the line through %dx and %dx (%+.1f %%)"
              % (times, costs[times], expected, low, high, 100 * (costs[times] / expected - 1.0)))
    print("  each further copy of the bundled geometry adds %.3f ms/event" % slope)
    return {"cost_ratio": cost_ratio, "memory_growth": memory_growth, "geometry_ms": costs}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, base_spills=True)


if __name__ == "__main__":
    sys.exit(main())
