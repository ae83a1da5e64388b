#!/usr/bin/env python3
"""The whole export against its I/O floor.

ev-export --jobs 1 writes 10,000 events (100 spills of 100) in the default form
with the bundled geometry. Beside it, in the same invocation, bench_write_floor
writes the bytes of the files that export produced, into as many fresh files:
(a) with one write call per file, in every round after the export's runs, (b)
with one write call per line of the event's data, as a writer flushing every
line (the module's) would, at the end. Prints events per second of each, the
export's CPU time (user + system of the command and its workers), and the
ratios export/(a), with its target, and export/(b), medians of the runs.

With --baseline BUILD (another build, for example of an earlier commit, built
the same way), that build's ev-export runs in every round too, beside this
one's, and its figures and ratios are printed under the same heads.
"""

import sys

import benchlib

SPILLS = 100
TARGET_RATIO_A = 4.0


def run(ctx, baseline=None):
    events = SPILLS * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(SPILLS)
    geometry = benchlib.BUNDLED_GEOMETRY
    builds = [("ev-export", None)] + ([("baseline ev-export", baseline)] if baseline else [])
    print("== Whole export, --jobs 1: %d events (%d spills), bundled geometry, %d rounds%s"
          % (events, SPILLS, ctx.runs, ", alternating with the baseline in " + baseline if baseline else ""))

    figures = {label: {"wall": [], "cpu": [], "peak": []} for label, _ in builds}
    kept, whole, total_bytes = None, [], 0
    for _ in range(ctx.runs):
        for label, build in builds:
            # This build's first output is what the floors write again.
            keep = build is None and kept is None
            run_figures, out = benchlib.measure_export(ctx, spills, geometry, events, keep=keep,
                                                       options=("--jobs", "1"), build=build)
            kept = out or kept
            f = figures[label]
            f["wall"].append(run_figures["seconds"])
            f["cpu"].append(run_figures["cpu"])
            f["peak"].append(run_figures["peak_mib"])
        seconds, _, total_bytes, _ = benchlib.write_floor(ctx, "whole", geometry, kept, 1)
        whole += seconds
    lines, line_calls, _, _ = benchlib.write_floor(ctx, "lines", geometry, kept, ctx.runs)

    print("  output: %d files, %.1f MB; floor (b) makes %d write calls" % (events, total_bytes / 1e6, line_calls))
    for label, seconds in ([(label, figures[label]["wall"]) for label, _ in builds] +
                           [("floor (a), one write a file", whole), ("floor (b), one write a data line", lines)]):
        rates = [events / s for s in seconds]
        print("  %-34s %s events/s" % (label, benchlib.spread(rates, "%.0f")))
    whole_median = benchlib.summary(whole)[0]
    lines_median = benchlib.summary(lines)[0]
    for label, _ in builds:
        f = figures[label]
        export_median = benchlib.summary(f["wall"])[0]
        f["ratio_a"] = export_median / whole_median
        f["ratio_b"] = export_median / lines_median
        print("  %s: CPU %s s (user + system), wall %s s" % (label, benchlib.spread(f["cpu"]),
                                                            benchlib.spread(f["wall"])))
        print("    export/(a) = %.2f   (target at most %.0f: %s)   export/(b) = %.2f"
              % (f["ratio_a"], TARGET_RATIO_A, "met" if f["ratio_a"] <= TARGET_RATIO_A else "missed", f["ratio_b"]))
    if baseline:
        this, other = figures[builds[0][0]], figures[builds[1][0]]
        print("  this build against the baseline: CPU %.2f x, wall %.2f x"
              % (benchlib.summary(this["cpu"])[0] / benchlib.summary(other["cpu"])[0],
                 benchlib.summary(this["wall"])[0] / benchlib.summary(other["wall"])[0]))
    this = figures[builds[0][0]]
    return {"spills": SPILLS, "export_s": this["wall"], "cpu_s": this["cpu"], "peak_mib": this["peak"],
            "floor_a_s": whole, "floor_b_s": lines, "ratio_a": this["ratio_a"], "ratio_b": this["ratio_b"]}


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, baseline=True)


if __name__ == "__main__":
    sys.exit(main())
