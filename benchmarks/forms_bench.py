#!/usr/bin/env python3
"""What each output form adds to an export, in CPU time and wall time, and the bytes of its files.

ev-export --jobs 1 writes 10,000 events (100 spills of 100) with the bundled geometry
as plain files alone (heprep), then with each other form beside them, then with all
five at once; the runs of the six alternate, round after round, so that a change in
the machine's load falls on all of them alike. Prints, for each, the medians of the
CPU time (user + system of the command and its workers: what a batch node whose
every core runs an export gives it) and of the wall time, their ratios to heprep's,
and the bytes of the files each form adds. Targets, in CPU time against heprep
alone: adding heprep.gz at most 1.5 x, heprep.zip 1.3 x, phoenix 1.5 x, svg 1.3 x,
all four 2.5 x. Then the pictures' files alone, written again by bench_write_floor
staged: the part of the svg form's cost that is the file system's.

With --baseline BUILD (another build, for example of an earlier commit, built the
same way), that build's ev-export runs in every round too, beside this one's, and
its figures are printed under the same heads.
"""

import os
import shutil
import sys

import benchlib

SPILLS = 100
PLAIN = "heprep"
FORMS = (PLAIN, "heprep,heprep.gz", "heprep,heprep.zip", "heprep,phoenix", "heprep,svg",
         "heprep,heprep.gz,heprep.zip,phoenix,svg")
CPU_TARGETS = {"heprep,heprep.gz": 1.5, "heprep,heprep.zip": 1.3, "heprep,phoenix": 1.5, "heprep,svg": 1.3,
               "heprep,heprep.gz,heprep.zip,phoenix,svg": 2.5}


def run_form(ctx, spills, form, events, build=None):
    """One run writing the form; returns (figures of the run, bytes of the files, bytes of their blocks)."""
    figures, out = benchlib.measure_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events, keep=True,
                                           options=["--jobs", "1", "--format", form], build=build)
    sizes = [os.stat(os.path.join(out, name)) for name in os.listdir(out)]
    shutil.rmtree(os.path.dirname(out))
    return figures, sum(s.st_size for s in sizes), sum(s.st_blocks * 512 for s in sizes)


def report(label, cpu, wall, peak, sizes):
    plain_cpu = benchlib.summary(cpu[PLAIN])[0]
    plain_wall = benchlib.summary(wall[PLAIN])[0]
    plain_size = sizes[PLAIN][0]
    print("  " + label)
    for form in FORMS:
        cpu_ratio = benchlib.summary(cpu[form])[0] / plain_cpu
        wall_ratio = benchlib.summary(wall[form])[0] / plain_wall
        size = sizes[form][0]
        verdict = ""
        if form in CPU_TARGETS:
            target = CPU_TARGETS[form]
            verdict = "; target at most %.1f x: %s" % (target, "met" if cpu_ratio <= target else "missed")
        print("    %-40s CPU %s s (%.2f x%s)\n    %-40s wall %s s (%.2f x); peak %.1f MiB; files %s bytes, "
              "the forms beside heprep %.2f %% of its bytes"
              % (form, benchlib.spread(cpu[form]), cpu_ratio, verdict, "", benchlib.spread(wall[form]), wall_ratio,
                 benchlib.summary(peak[form])[0], format(size, ","), 100.0 * (size - plain_size) / plain_size))


def run(ctx, baseline=None):
    events = SPILLS * benchlib.EVENTS_PER_SPILL
    spills = ctx.spills(SPILLS)
    print("== Output forms: ev-export --jobs 1 --format F over %d events (%d spills), bundled geometry, "
          "%d rounds, alternating" % (events, SPILLS, ctx.runs))
    builds = [("this build", None)] + ([("baseline " + baseline, baseline)] if baseline else [])
    figures = {label: {"cpu": {f: [] for f in FORMS}, "wall": {f: [] for f in FORMS}, "peak": {f: [] for f in FORMS},
                       "sizes": {}} for label, _ in builds}
    for _ in range(ctx.runs):
        for form in FORMS:
            for label, build in builds:
                run_figures, size, blocks = run_form(ctx, spills, form, events, build)
                f = figures[label]
                f["cpu"][form].append(run_figures["cpu"])
                f["wall"][form].append(run_figures["seconds"])
                f["peak"][form].append(run_figures["peak_mib"])
                f["sizes"][form] = (size, blocks)
    for label, _ in builds:
        f = figures[label]
        report(label, f["cpu"], f["wall"], f["peak"], f["sizes"])
    pictures_floor(ctx, spills, events, benchlib.summary(figures["this build"]["cpu"][PLAIN])[0])
    return figures


def pictures_floor(ctx, spills, events, plain_cpu):
    """What the pictures' files alone cost: this build's pictures of the same events, written again as plainly as
    the system allows, each into a staging folder and renamed into place as the command publishes it."""
    _, out = benchlib.measure_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events, keep=True,
                                     options=["--jobs", "1", "--format", "heprep,svg"])
    pictures = ctx.fresh_folder("pictures")
    for name in os.listdir(out):
        if name.endswith(".svg"):
            os.rename(os.path.join(out, name), os.path.join(pictures, name))
    shutil.rmtree(os.path.dirname(out))
    _, _, size, cpu = benchlib.write_floor(ctx, "staged", benchlib.BUNDLED_GEOMETRY, pictures, ctx.runs)
    shutil.rmtree(pictures)
    median = benchlib.summary(cpu)[0]
    print("  the pictures' files alone (%s bytes), each written into a staging folder and renamed into place:\n"
          "    CPU %s s, %.2f x heprep's CPU: the least that svg adds, against its target of 0.3 x"
          % (format(size, ","), benchlib.spread(cpu), median / plain_cpu))


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, baseline=True)


if __name__ == "__main__":
    sys.exit(main())
