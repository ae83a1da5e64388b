#!/usr/bin/env python3
"""Exports spills to HepRep files through the _ReduceCppEVExport module.

Drives the reducer as the framework does: birth with the datacards, process
once per spill (each given as a dictionary), death at the end. Run it after
`make test`:

    PYTHONPATH=build/python examples/export_spills.py data/sample/spills.jsonl --dest demo-output

EV_DEST_DIR, EV_DETGEOM_FILE, EV_GEOM_HOME and VANT_ROOT_DIR are taken from the
environment; those not set point at this source tree's bundled geometry.
"""

import argparse
import json
import os
import sys

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUNDLED = os.path.join(SOURCE_TREE, "src", "utilities", "event-viewer")


def use_default(name, value):
    if not os.environ.get(name):
        os.environ[name] = value


def main(argv=None):
    parser = argparse.ArgumentParser(description="Export spills (JSON Lines) to HepRep files.")
    parser.add_argument("spills", help="file of spill documents, one JSON document a line")
    parser.add_argument("--step", type=int, default=1, help="export every N-th physics spill (default 1)")
    parser.add_argument("--dest", help="output folder (default EV_DEST_DIR, else the current folder)")
    args = parser.parse_args(argv)

    if args.dest:
        os.makedirs(args.dest, exist_ok=True)
        os.environ["EV_DEST_DIR"] = args.dest
    use_default("VANT_ROOT_DIR", SOURCE_TREE)
    use_default("EV_DETGEOM_FILE", os.path.join(BUNDLED, "DetectorGeometry.heprep"))
    use_default("EV_GEOM_HOME", BUNDLED)

    import _ReduceCppEVExport  # after the environment is set: the module reads it at every export

    reducer = _ReduceCppEVExport.ReduceCppEVExport()
    reducer.birth(json.dumps({"EVOnlineSpillStep": args.step}))
    failed = 0
    with open(args.spills) as spills:
        for number, line in enumerate(spills, 1):
            if not line.strip():
                continue
            try:
                reducer.process(json.loads(line))
            except (ValueError, RuntimeError) as error:
                print("%s:%d: %s" % (args.spills, number, error), file=sys.stderr)
                failed += 1
    reducer.death()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
