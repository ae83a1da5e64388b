"""The sample generator: reproducible, and its spills line up with the detector."""

import importlib.util
import io
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE_DIR, "tools", "sample-generator", "generate_sample.py")
SAMPLE = os.path.join(SOURCE_DIR, "data", "sample", "spills.jsonl")
EV_EXPORT = os.path.join(os.environ.get("EV_BUILD_DIR", ""), "bin", "ev-export")

TRACKER_Z = ((13908.0, 15109.0), (18804.0, 20005.0))
TOF_Z = (5000.0, 12500.0, 21000.0)


def generate(*args):
    """The generator's standard output for the given options."""
    spec = importlib.util.spec_from_file_location("generate_sample", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    out = io.StringIO()
    with redirect_stdout(out):
        status = module.main(list(args))
    assert status == 0
    return out.getvalue()


def helix_point(track, z_global):
    """Where a helical track passes at a global z, in its tracker's frame placed at station 1."""
    origin = TRACKER_Z[track["tracker"]][0]
    phi = (track["dsdz"] * (z_global - origin) + track["line_sz_c"]) / track["radius"]
    return (track["circle_x0"] + track["radius"] * math.cos(phi),
            track["circle_y0"] + track["radius"] * math.sin(phi))


class GeneratorTest(unittest.TestCase):

    def test_same_seed_same_bytes_other_seed_other_spills(self):
        first = generate("--spills", "3", "--events", "4", "--seed", "11")
        self.assertEqual(first, generate("--spills", "3", "--events", "4", "--seed", "11"))
        self.assertNotEqual(first, generate("--spills", "3", "--events", "4", "--seed", "12"))
        documents = [json.loads(line) for line in first.splitlines()]
        self.assertEqual([d["daq_event_type"] for d in documents],
                         ["start_of_run"] + ["physics_event"] * 3 + ["end_of_run"])
        self.assertEqual([len(d["recon_events"]) for d in documents[1:4]], [4, 4, 4])

    def test_committed_sample_is_the_default_output(self):
        with open(SAMPLE) as f:
            self.assertEqual(f.read(), generate())
        self.assertLess(os.path.getsize(SAMPLE), 1 << 20)

    def test_output_option_writes_the_same_as_standard_output(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "spills.jsonl")
        generate("--spills", "2", "--events", "2", "-o", path)
        with open(path) as f:
            self.assertEqual(f.read(), generate("--spills", "2", "--events", "2"))

    def test_a_reader_that_stops_early_costs_no_traceback(self):
        # As in `ev-sample | ev-export --bad-option -`: the pipe closes while spills are still written.
        pipeline = subprocess.run(["sh", "-c", '"$0" "$1" --spills 2000 | head -c 100 > /dev/null', sys.executable,
                                   SCRIPT], capture_output=True, text=True, timeout=120)
        self.assertEqual(pipeline.stderr, "")

    def test_bad_options_are_refused(self):
        for args in (["--spills", "-1"], ["--events", "x"], ["--bogus"]):
            with self.subTest(args):
                result = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True, text=True)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")

    def test_points_lie_in_the_detectors_and_on_their_helices(self):
        documents = [json.loads(line) for line in generate("--spills", "20", "--events", "10", "--seed", "3").splitlines()]
        kinds = set()
        for spill in documents:
            for event in spill.get("recon_events") or []:
                tof = event.get("tof_event", {}).get("tof_space_points", {})
                scifi = event.get("sci_fi_event", {})
                kinds.add((tuple(sorted(k for k in tof if tof[k])),
                           tuple(sorted({t["tracker"] for t in scifi.get("tracks", [])}))))
                for station, points in tof.items():
                    for p in points:
                        self.assertEqual(p["global_pos_z"], TOF_Z[int(station[-1])])
                        self.assertLessEqual(max(abs(p["global_pos_x"]), abs(p["global_pos_y"])), 300.0)
                helices = {h["tracker"]: h for h in scifi.get("helical_pr_tracks", [])}
                for track in scifi.get("tracks", []):
                    helix = helices[track["tracker"]]
                    for point in track["track_points"]:
                        x, y, z = (point["position"][c] for c in "xyz")
                        low, high = TRACKER_Z[point["tracker"]]
                        self.assertTrue(low <= z <= high, z)
                        self.assertLess(math.hypot(x, y), 175.0)
                        hx, hy = helix_point(helix, z)
                        self.assertLess(math.hypot(x - hx, y - hy), 3.0, (spill["spill_number"], point))
                for cluster in scifi.get("clusters", []):
                    low, high = TRACKER_Z[cluster["tracker"]]
                    self.assertTrue(low - 1 <= cluster["position"]["z"] <= high + 1)
        # Full events and events that miss detectors both occur.
        self.assertIn((("tof0", "tof1", "tof2"), (0, 1)), kinds)
        self.assertIn(((), ()), kinds)
        self.assertGreaterEqual(len(kinds), 4)

    def test_every_line_is_a_spill_the_command_exports(self):
        if not os.path.exists(EV_EXPORT):
            self.fail("ev-export is not built: " + EV_EXPORT)
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        env = {k: v for k, v in os.environ.items() if not k.startswith("EV_") and k != "VANT_ROOT_DIR"}
        result = subprocess.run([EV_EXPORT, "--quiet", "--dest", "out", "-"], cwd=folder, env=env,
                                input=generate("--spills", "4", "--events", "3", "--seed", "99"),
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^ev-export: 6 spills read, 4 exported, 2 skipped, 12 events written to out/ in ")
        self.assertEqual(len(os.listdir(os.path.join(folder, "out"))), 12)


if __name__ == "__main__":
    unittest.main()
