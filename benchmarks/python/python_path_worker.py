#!/usr/bin/env python3
"""Drives _ReduceCppEVExport over a file of spills, as the framework would, and times process.

    python_path_worker.py FORM SPILLS RESULT

FORM is dict, text or proxy: how each spill is handed to process (a dictionary,
its JSON text, or a ROOT.VANT.Data proxy made from the text). The inputs are
prepared before the timing starts. The environment (EV_DEST_DIR, EV_DETGEOM_FILE,
EV_GEOM_HOME, PYTHONPATH) comes from the caller. Writes a JSON object to RESULT:
seconds spent in process, seconds spent making the inputs, and the events.
"""

import json
import sys
import time

import ROOT
from _ReduceCppEVExport import ReduceCppEVExport


def prepare(form, line):
    if form == "dict":
        return json.loads(line)
    if form == "text":
        return line
    if form == "proxy":
        return ROOT.VANT.Data(line)
    sys.exit("python_path_worker: unknown form %r" % form)


def main(form, spills_path, result_path):
    with open(spills_path, encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines() if line.strip()]
    events = 0
    for line in lines:
        document = json.loads(line)
        if document.get("daq_event_type") == "physics_event":
            events += len(document.get("recon_events") or [])

    start = time.perf_counter()
    inputs = [prepare(form, line) for line in lines]
    prepare_seconds = time.perf_counter() - start

    reducer = ReduceCppEVExport()
    reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))
    seconds = 0.0
    for spill in inputs:
        start = time.perf_counter()
        reducer.process(spill)
        seconds += time.perf_counter() - start
    reducer.death()

    with open(result_path, "w", encoding="utf-8") as out:
        json.dump({"seconds": seconds, "prepare_seconds": prepare_seconds, "events": events}, out)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
