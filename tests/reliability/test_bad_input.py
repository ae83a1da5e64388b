"""Bad input through the Python module and through ev-export: a deeply nested
document, a document of 100 MB and numbers that are not finite. The process
survives, the error says what went wrong, and every file written is complete."""

import json
import math
import os
import shutil
import subprocess
import tempfile
import unittest

from _ReduceCppEVExport import ReduceCppEVExport

SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
BUNDLED = os.path.join(SOURCE_DIR, "src", "utilities", "event-viewer")
SCHEMA = os.path.join(SOURCE_DIR, "..", "shared", "heprep", "HepRep.xsd")
RUN = 7
ROOT_END = "</heprep:heprep>\n"


def ev_export():
    return os.path.join(os.environ.get("EV_BUILD_DIR", ""), "bin", "ev-export")


def event(number=None):
    """An event with a TOF0 point, a track point and a helix; number replaces every number."""
    def n(value):
        return value if number is None else number

    def vector(x, y, z):
        return {"x": n(x), "y": n(y), "z": n(z)}

    return {
        "tof_event": {"tof_space_points": {"tof0": [
            {"global_pos_x": n(1.5), "global_pos_y": n(-2.0), "global_pos_z": n(5000.0)}]}},
        "sci_fi_event": {
            "spacepoints": [{"tracker": 0, "station": 1, "position": vector(1.0, 2.0, 13908.0)}],
            "tracks": [{"tracker": 0, "track_points": [{
                "tracker": 0, "station": 1, "plane": 0, "position": vector(30.0, 0.0, 13908.0),
                "momentum": vector(0.0, 20.0, 200.0)}]}],
            "helical_pr_tracks": [{"tracker": 0, "circle_x0": n(0.0), "circle_y0": n(0.0), "radius": n(30.0),
                                   "dsdz": n(-0.1), "line_sz_c": n(0.0),
                                   "reference_position": vector(30.0, 0.0, 0.0)}]},
    }


def spill(number, events):
    return {"daq_event_type": "physics_event", "run_number": RUN, "spill_number": number,
            "recon_events": events}


def output_name(spill_number, event_number):
    return "DROVEvent_%d_%d_%d.heprep" % (RUN, spill_number, event_number)


def nested(depth):
    document = {}
    for _ in range(depth):
        document = {"a": document}
    return document


class Sandbox(unittest.TestCase):
    """A fresh working folder with an output folder, and the exporter's variables set."""

    VARIABLES = ("EV_DEST_DIR", "EV_DETGEOM_FILE", "EV_GEOM_HOME", "VANT_ROOT_DIR")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ev-bad-input-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.dest = os.path.join(self.dir, "out")
        os.mkdir(self.dest)
        saved = {k: os.environ.get(k) for k in self.VARIABLES}
        self.addCleanup(self.restore, saved)
        os.environ.update({"EV_DEST_DIR": self.dest,
                           "EV_DETGEOM_FILE": os.path.join(BUNDLED, "DetectorGeometry.heprep"),
                           "EV_GEOM_HOME": BUNDLED, "VANT_ROOT_DIR": SOURCE_DIR})
        previous = os.getcwd()
        os.chdir(self.dir)
        self.addCleanup(os.chdir, previous)

    @staticmethod
    def restore(saved):
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value

    def outputs(self):
        return sorted(os.listdir(self.dest))

    def assertComplete(self, names):
        self.assertEqual(self.outputs(), sorted(names))
        for name in names:
            with open(os.path.join(self.dest, name)) as f:
                content = f.read()
            self.assertTrue(content.startswith("<?xml") and content.endswith(ROOT_END), name)
            self.assertIn('name="TOFPoints"', content, name)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "data.heprep")))

    def assertValid(self, names):
        """Each file against the HepRep schema, where xmllint and the schema are at hand."""
        if shutil.which("xmllint") is None or not os.path.exists(SCHEMA):
            return
        for name in names:
            check = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, os.path.join(self.dest, name)],
                                   capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, name + ": " + check.stderr)


class ModuleBadInput(Sandbox):
    """The host hands the module bad spills; each one is an error or a complete export."""

    def setUp(self):
        super().setUp()
        self.reducer = ReduceCppEVExport()
        self.reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))

    def test_deeply_nested_input_is_an_error_and_the_next_spill_goes_through(self):
        cases = [
            ("dict", nested(100000)),
            ("text", '{"a":' * 100000 + "1" + "}" * 100000),
            ("events of a spill", json.dumps(spill(1, [])).replace("[]", '[' + '{"a":' * 5000 + "1" + "}" * 5000 + "]")),
        ]
        for name, document in cases:
            with self.subTest(name):
                with self.assertRaises(Exception) as raised:
                    self.reducer.process(document)
                self.assertTrue(str(raised.exception), "the error says nothing")
        self.reducer.process(spill(2, [event()]))
        self.assertComplete([output_name(2, 0)])

    def test_numbers_that_are_not_finite_give_complete_valid_files(self):
        for number in (math.nan, math.inf, -math.inf, 1.7976931348623157e308):
            with self.subTest(number):
                for name in self.outputs():
                    os.remove(os.path.join(self.dest, name))
                self.reducer.process(spill(1, [event(number), event(number)]))
                names = [output_name(1, 0), output_name(1, 1)]
                self.assertComplete(names)
                self.assertValid(names)

    def test_no_module_tree_anywhere_is_an_error_naming_the_file(self):
        os.environ["EV_GEOM_HOME"] = os.path.join(self.dir, "nowhere")
        os.environ["VANT_ROOT_DIR"] = os.path.join(self.dir, "nowhere", "either")
        with self.assertRaises(RuntimeError) as raised:
            self.reducer.process(spill(1, [event()]))
        self.assertIn("cannot read module-tree file", str(raised.exception))
        self.assertIn(os.path.join(self.dir, "nowhere", "either"), str(raised.exception))
        os.environ["EV_GEOM_HOME"] = BUNDLED
        os.remove("data.heprep")  # the failed export leaves it, as documented
        self.reducer.process(spill(2, [event()]))
        self.assertComplete([output_name(2, 0)])


class ToolBadInput(Sandbox):
    """ev-export reads one spill a line: a bad line fails its spill only."""

    def run_tool(self, text):
        with open(os.path.join(self.dir, "spills.jsonl"), "w") as f:
            f.write(text)
        return subprocess.run([ev_export(), "--quiet", "--dest", self.dest, "spills.jsonl"], cwd=self.dir,
                              capture_output=True, text=True, timeout=300)

    def test_a_deeply_nested_line_fails_alone(self):
        text = (json.dumps(spill(1, [event()])) + "\n" + "[" * 200000 + "]" * 200000 + "\n" +
                json.dumps(spill(3, [event()])) + "\n")
        result = self.run_tool(text)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("spills.jsonl:2: ", result.stderr)
        self.assertComplete([output_name(1, 0), output_name(3, 0)])

    def test_a_document_of_100_mb_is_exported(self):
        # The framework's documents carry much that the module ignores.
        document = spill(1, [event(), event()])
        document["unused"] = "x" * (100 * 1024 * 1024)
        result = self.run_tool(json.dumps(document) + "\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        names = [output_name(1, 0), output_name(1, 1)]
        self.assertComplete(names)
        self.assertValid(names)

    def test_not_finite_numbers_as_python_writes_them(self):
        result = self.run_tool(json.dumps(spill(1, [event(math.nan), event(-math.inf)])) + "\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        names = [output_name(1, 0), output_name(1, 1)]
        self.assertComplete(names)
        self.assertValid(names)


if __name__ == "__main__":
    unittest.main()
