"""One spill exports the same files, byte for byte, whichever form it comes in."""

import json
import os
import tempfile
import unittest
from unittest import mock

import ROOT
import vant_framework

from binding_fixtures import new_reducer, spill

SPILL_NUMBER = 10  # exported with the step of 5


def point(x, y, z):
    return {"x": x, "y": y, "z": z}


def event(shift):
    """One reconstructed event with data for every kind the display draws."""
    return {
        "tof_event": {"tof_space_points": {
            "tof0": [{"global_pos_x": 40.0 + shift, "global_pos_y": 40.0, "global_pos_z": 5000.0}],
            "tof1": [{"global_pos_x": 30.0, "global_pos_y": 90.0 + shift, "global_pos_z": 12500.0}],
            "tof2": [{"global_pos_x": 90.0, "global_pos_y": 90.0, "global_pos_z": 21000.0}],
        }},
        "sci_fi_event": {
            "clusters": [{"tracker": tracker, "station": 1, "plane": plane, "alpha": 42.0 - 30 * plane,
                          "position": point(62.9, 77.6, 13908.0 + plane)}
                         for tracker in (0, 1) for plane in (0, 1, 2)],
            "spacepoints": [{"tracker": 0, "station": 1, "position": point(62.952, 77.606 + shift, 13908.0)},
                            {"tracker": 1, "station": 5, "position": point(-10.5, 4.25, 20005.0)}],
            "straight_pr_tracks": [{"tracker": 1, "x0": 1.792, "mx": 0.004716, "y0": 164.016, "my": -0.004774}],
            "helical_pr_tracks": [{"tracker": 0, "circle_x0": 73.933, "circle_y0": 98.913, "radius": 23.213,
                                   "dsdz": -0.132421, "line_sz_c": 97.914,
                                   "reference_position": point(62.859, 78.434, 0.0)}],
            "tracks": [{"tracker": tracker, "track_points": [
                {"tracker": tracker, "station": station, "plane": 0,
                 "position": point(62.8 + station, 78.5, 13908.0 + 300.0 * station),
                 "momentum": point(-24.4, 13.1, 209.25)} for station in (1, 2, 3)]} for tracker in (0, 1)],
        },
    }


DOCUMENT = spill(SPILL_NUMBER, recon_events=[event(0.0), event(1.5)])
TEXT = json.dumps(DOCUMENT)
FORMS = [
    ("dict", lambda: DOCUMENT),
    ("JSON text", lambda: TEXT),
    ("JsonCpp capsule", lambda: vant_framework.json_capsule(TEXT)),
    ("VANT::Data proxy", lambda: ROOT.VANT.Data(TEXT)),
]


class ExportFormTest(unittest.TestCase):
    def setUp(self):
        source = os.environ["EV_SOURCE_DIR"]
        viewer = os.path.join(source, "src", "utilities", "event-viewer")
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        patch = mock.patch.dict(os.environ, {
            "EV_DETGEOM_FILE": os.path.join(viewer, "DetectorGeometry.heprep"),
            "EV_GEOM_HOME": viewer,
        })
        patch.start()
        self.addCleanup(patch.stop)
        self.addCleanup(os.chdir, os.getcwd())

    def export(self, name, make_input):
        """The files that one process call writes, by name."""
        work = os.path.join(self.folder, name, "work")
        dest = os.path.join(self.folder, name, "dest")
        os.makedirs(work)
        os.makedirs(dest)
        os.chdir(work)
        os.environ["EV_DEST_DIR"] = dest
        self.assertTrue(new_reducer().process(make_input()).HasImage())
        self.assertEqual(os.listdir(work), [], "the temporary file is removed")
        files = {}
        for file_name in sorted(os.listdir(dest)):
            with open(os.path.join(dest, file_name), "rb") as exported:
                files[file_name] = exported.read()
        return files

    def test_every_form_exports_the_same_files(self):
        reference = self.export(*FORMS[0])
        self.assertEqual(len(reference), 2, sorted(reference))
        for file_name in reference:
            self.assertTrue(file_name.startswith("DROVEvent_512_%d_" % SPILL_NUMBER), file_name)
        first, second = reference.values()
        self.assertNotEqual(first, second, "each file holds its own event's data")
        for name, make_input in FORMS[1:]:
            with self.subTest(name):
                files = self.export(name, make_input)
                self.assertEqual(sorted(files), sorted(reference))
                for file_name, content in reference.items():
                    self.assertEqual(files[file_name], content, file_name)


if __name__ == "__main__":
    unittest.main()
