#!/usr/bin/env python3
"""The Python path: ms per event of process with the spill as a dict, as JSON text and as a proxy.

Each form runs in a Python process of its own over the same spills (default 10
of 100 events), beside ev-export on those spills. A proxy holds the record
already built from the text: its JSON parse happens when it is made, before
process, and is shown on its own line.
"""

import json
import os
import shutil
import sys

import benchlib

FORMS = ("dict", "text", "proxy")
WORKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python", "python_path_worker.py")


def run_form(ctx, form, spills):
    work = ctx.fresh_folder("python-" + form)
    out = os.path.join(work, "out")
    os.makedirs(out)
    result = os.path.join(work, "result.json")
    env = dict(os.environ)
    env.update({
        "PYTHONPATH": os.path.join(ctx.build, "python"),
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


def run(ctx, base_spills):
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
        process, prepare = zip(*(run_form(ctx, form, spills) for _ in range(ctx.runs)))
        median = benchlib.summary(process)[0]
        figures[form] = median
        print("  %-26s %s ms/event, %.2f x ev-export" % ("process(" + form + ")", benchlib.spread(process),
                                                          median / reference))
        if form == "proxy":
            print("  %-26s %s ms/event" % ("making the proxies", benchlib.spread(prepare)))
    return figures


def main(argv=None):
    return benchlib.script_main(__doc__, run, argv, base_spills=True)


if __name__ == "__main__":
    sys.exit(main())
