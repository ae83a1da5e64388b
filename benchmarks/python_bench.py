#!/usr/bin/env python3
"""The Python path: ms per event of process with the spill as a dict, as JSON text and as a proxy.

Each form runs in a Python process of its own over the same spills (default 10
of 100 events), beside ev-export on those spills. A proxy holds the record
already built from the text: its JSON parse happens when it is made, before
process, and is shown on its own line.

With --baseline BUILD (another build of the module, for example of an earlier
commit), each form also runs with that build's module, the runs of the two
alternating, and the ratio of the two medians is printed beside the target:
the module no slower than the baseline, that is its median no higher than the
baseline's slowest run.
"""

import argparse

import json
import os
import shutil
import sys

import benchlib

FORMS = ("dict", "text", "proxy")
WORKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python", "python_path_worker.py")


def run_form(ctx, form, spills, build=None):
    work = ctx.fresh_folder("python-" + form)
    out = os.path.join(work, "out")
    os.makedirs(out)
    result = os.path.join(work, "result.json")
    env = dict(os.environ)
    env.update({
        "PYTHONPATH": os.path.join(build or ctx.build, "python"),
        "EV_DEST_DIR": out,
        "EV_DETGEOM_FILE": benchlib.BUNDLED_GEOMETRY,
        "EV_GEOM_HOME": benchlib.BUNDLED,
        "VANT_ROOT_DIR": benchlib.SOURCE_TREE,
    })
    benchlib.run_measured(ctx, [sys.executable, WORKER, form, spills, result], work, env=env)
    with open(result, encoding="utf-8") as f:
        figures = json.load(f)
    written = sum(1 for name in os.listdir(out) if name.startswith("DROVEvent_"))
    if written != figures["events"]:
        sys.exit("benchmarks: process with %s wrote %d files, expected %d" % (form, written, figures["events"]))
    shutil.rmtree(work)
    return 1000.0 * figures["seconds"] / figures["events"], 1000.0 * figures["prepare_seconds"] / figures["events"]


def run(ctx, base_spills, baseline=None):
    spills = ctx.spills(base_spills)
    events = base_spills * benchlib.EVENTS_PER_SPILL
    print("== Python path: ms per event over %d events, %d runs" % (events, ctx.runs))
    export = []
    for _ in range(ctx.runs):
        seconds, _, _ = benchlib.run_export(ctx, spills, benchlib.BUNDLED_GEOMETRY, events)
        export.append(1000.0 * seconds / events)
    reference = benchlib.summary(export)[0]
    print("  %-26s %s ms/event (whole process)" % ("ev-export", benchlib.spread(export)))
    figures = {"ev-export": reference}
    for form in FORMS:
        process, prepare, before = [], [], []
        for _ in range(ctx.runs):
            seconds, making = run_form(ctx, form, spills)
            process.append(seconds)
            prepare.append(making)
            if baseline:
                before.append(run_form(ctx, form, spills, baseline)[0])
        median = benchlib.summary(process)[0]
        figures[form] = median
        print("  %-26s %s ms/event, %.2f x ev-export" % ("process(" + form + ")", benchlib.spread(process),
                                                          median / reference))
        if baseline:
            # No slower: this build's median within the baseline's own spread, at most its slowest run.
            base_median, _, base_max = benchlib.summary(before)
            print("  %-26s %s ms/event; this build / baseline = %.2f   (target: at most the baseline's slowest "
                  "run: %s)" % ("  baseline", benchlib.spread(before), median / base_median,
                                "met" if median <= base_max else "missed"))
        if form == "proxy":
            print("  %-26s %s ms/event" % ("making the proxies", benchlib.spread(prepare)))
    return figures


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="Release build folder (default build-release)")
    parser.add_argument("--runs", type=int, default=3, help="runs per figure (default 3)")
    parser.add_argument("--base-spills", type=int, default=10, help="spills of 100 events to export (default 10)")
    parser.add_argument("--baseline", help="another build whose module to compare with")
    args = parser.parse_args(argv)
    ctx = benchlib.Context(args.build, args.runs)
    try:
        run(ctx, args.base_spills, args.baseline and os.path.abspath(args.baseline))
    finally:
        ctx.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
