"""examples/export_spills.py drives the Python module over a file of spills."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE_DIR, "examples", "export_spills.py")


def spill(number, daq_event_type="physics_event"):
    event = {"tof_event": {"tof_space_points": {"tof1": [
        {"global_pos_x": 10.0, "global_pos_y": -20.0, "global_pos_z": 12500.0}]}}}
    return {"daq_event_type": daq_event_type, "run_number": 3, "spill_number": number,
            "recon_events": [event, event]}


class ExportSpillsExampleTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="export-spills-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_example(self, text, *args):
        path = os.path.join(self.dir, "spills.jsonl")
        with open(path, "w") as f:
            f.write(text)
        env = {k: v for k, v in os.environ.items() if not k.startswith("EV_") and k != "VANT_ROOT_DIR"}
        env["PYTHONPATH"] = os.environ.get("PYTHONPATH", "")
        result = subprocess.run([sys.executable, SCRIPT, path, "--dest", "out"] + list(args), cwd=self.dir,
                                env=env, capture_output=True, text=True, timeout=120)
        return path, result

    def test_selected_spills_are_written(self):
        text = "".join(json.dumps(d) + "\n" for d in
                       [spill(1), spill(2), spill(2, "end_of_run"), spill(4)])
        _, result = self.run_example(text, "--step", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "out"))),
                         ["DROVEvent_3_%d_%d.heprep" % (s, e) for s in (2, 4) for e in (0, 1)])
        self.assertIn("Exporting spill no: 4", result.stderr)

    def test_a_failing_spill_is_reported_and_the_rest_exported(self):
        bad = {"daq_event_type": "physics_event", "run_number": 3, "spill_number": 2}
        text = "".join(json.dumps(d) + "\n" for d in [spill(1), bad]) + "not json\n" + json.dumps(spill(3)) + "\n"
        path, result = self.run_example(text)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path + ":2: ReconEvents were NULL", result.stderr)
        self.assertIn(path + ":3: ", result.stderr)
        self.assertEqual(len(os.listdir(os.path.join(self.dir, "out"))), 4)


if __name__ == "__main__":
    unittest.main()
