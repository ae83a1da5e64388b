"""A failed import of ROOT at the first wrap is final for the process."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

# Runs in a fresh interpreter, since the module keeps the outcome of its first
# import of ROOT for good; prints the outcome of three process calls.
SCRIPT = r"""
import json, sys
sys.modules["ROOT"] = None  # "import ROOT" fails while this stands
from _ReduceCppEVExport import ReduceCppEVExport
reducer = ReduceCppEVExport()
reducer.birth('{"EVOnlineSpillStep": 5}')
data = {"daq_event_type": "physics_event", "run_number": 1, "spill_number": 3, "recon_events": []}
outcomes = []
def attempt():
    try:
        outcomes.append(reducer.process(data).Class_Name())
    except RuntimeError as error:
        outcomes.append(str(error))
attempt()
attempt()
del sys.modules["ROOT"]
import ROOT  # importable from here on
outcomes.append(ROOT.VANT.ImageData().Class_Name())
attempt()
print(json.dumps(outcomes))
"""

FAILED = "Failed to import ROOT at PyObjectWrapper::wrap_root_object_proxy<VANT::ImageData>"

# Two threads reach the first wrap together: the first one's import of ROOT
# pauses (letting the other thread run) until the second has called process.
RACE_SCRIPT = r"""
import importlib.abc, importlib.machinery, json, sys, threading, time
entered = threading.Event()

class SlowRootFinder(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if name != "ROOT":
            return None
        entered.set()
        time.sleep(0.5)
        return importlib.machinery.PathFinder.find_spec(name, path)

sys.meta_path.insert(0, SlowRootFinder())
from _ReduceCppEVExport import ReduceCppEVExport
reducer = ReduceCppEVExport()
reducer.birth('{"EVOnlineSpillStep": 5}')
data = {"daq_event_type": "physics_event", "run_number": 1, "spill_number": 3, "recon_events": []}
outcomes = []
def attempt():
    outcomes.append(reducer.process(data).Class_Name())
first = threading.Thread(target=attempt)
first.start()
entered.wait()
attempt()
first.join()
print(json.dumps(outcomes))
"""


class RootImportTest(unittest.TestCase):
    def test_failure_is_reported_at_every_call_also_once_root_is_importable(self):
        with tempfile.TemporaryDirectory() as folder:
            run = subprocess.run([sys.executable, "-c", SCRIPT], cwd=folder, capture_output=True, text=True,
                                 timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(run.stdout.splitlines()[-1]), [FAILED, FAILED, "VANT::ImageData", FAILED])

    def test_the_same_script_succeeds_when_root_is_importable_from_the_start(self):
        script = SCRIPT.replace('sys.modules["ROOT"] = None', "import ROOT").replace('del sys.modules["ROOT"]', "")
        with tempfile.TemporaryDirectory() as folder:
            run = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True, text=True,
                                 timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(run.stdout.splitlines()[-1]), ["VANT::ImageData"] * 4)

    def test_two_threads_at_the_first_wrap_both_get_their_record(self):
        with tempfile.TemporaryDirectory() as folder:
            try:
                run = subprocess.run([sys.executable, "-c", RACE_SCRIPT], cwd=folder, capture_output=True,
                                     text=True, timeout=60)
            except subprocess.TimeoutExpired:
                self.fail("the two threads hang at the first import of ROOT")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(run.stdout.splitlines()[-1]), ["VANT::ImageData"] * 2)


if __name__ == "__main__":
    unittest.main()
