"""examples/export_spills.py drives the Python module over a file of spills."""

import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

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


    def test_compressed_forms_are_made_of_the_files_the_module_wrote(self):
        spills = "".join(json.dumps(spill(n)) + "\n" for n in (1, 2, 10))
        names = ["DROVEvent_3_%d_%d.heprep" % (s, e) for s in (1, 2, 10) for e in (0, 1)]  # 10 after 2
        _, plain = self.run_example(spills)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        shutil.move(os.path.join(self.dir, "out"), os.path.join(self.dir, "plain"))
        cases = [("every form", "heprep,heprep.gz,heprep.zip", sorted(names + [n + ".gz" for n in names])),
                 ("the archive alone", "heprep.zip", [])]
        for name, forms, files in cases:
            with self.subTest(name):
                out = os.path.join(self.dir, "out")
                shutil.rmtree(out, ignore_errors=True)
                _, result = self.run_example(spills, "--format", forms)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(os.listdir(out)), sorted(files + ["DROVEvents_3.heprep.zip"]))
                plain_files = {n: open(os.path.join(self.dir, "plain", n), "rb").read() for n in names}
                for n in files:
                    with (gzip.open if n.endswith(".gz") else open)(os.path.join(out, n), "rb") as f:
                        self.assertEqual(f.read(), plain_files[n.replace(".gz", "")], n)
                with zipfile.ZipFile(os.path.join(out, "DROVEvents_3.heprep.zip")) as archive:
                    self.assertIsNone(archive.testzip())
                    self.assertEqual(archive.namelist(), names)
                    for n in names:
                        self.assertEqual(archive.read(n), plain_files[n])
        # A second run replaces the entries of its spills in their place and keeps the others.
        changed = spill(2)
        changed["recon_events"][0]["tof_event"]["tof_space_points"]["tof1"][0]["global_pos_x"] = 99.0
        _, rerun = self.run_example(json.dumps(changed) + "\n" + json.dumps(spill(11)) + "\n", "--format",
                                    "heprep.zip")
        self.assertEqual(rerun.returncode, 0, rerun.stderr)
        with zipfile.ZipFile(os.path.join(self.dir, "out", "DROVEvents_3.heprep.zip")) as archive:
            self.assertEqual(archive.namelist(), names + ["DROVEvent_3_11_0.heprep", "DROVEvent_3_11_1.heprep"])
            self.assertIn(b'x="99"', archive.read("DROVEvent_3_2_0.heprep"))
            self.assertEqual(archive.read("DROVEvent_3_1_0.heprep"), plain_files["DROVEvent_3_1_0.heprep"])

    def test_phoenix_and_bad_forms_are_refused(self):
        cases = [("phoenix", "write it with ev-export --format phoenix"),
                 ("heprep,phoenix", "the Phoenix form needs the events' records"),
                 ("xml", "unknown form 'xml'"),
                 ("heprep.gz,heprep.gz", "names the form heprep.gz twice"),
                 ("heprep,", "--format needs forms separated by commas")]
        for forms, message in cases:
            with self.subTest(forms):
                _, result = self.run_example(json.dumps(spill(1)) + "\n", "--format", forms)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))


if __name__ == "__main__":
    unittest.main()
