"""The JSON Schema of a spill line, data/schema/spill.schema.json: the bundled sample fits it,
and lines the reader refuses for their format do not."""

import json
import os
import sys
import unittest

from evexport_support import SAMPLE, SOURCE_DIR, spill

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed: the schema cannot be checked; skipped")
    sys.exit(77)

SCHEMA = os.path.join(SOURCE_DIR, "data", "schema", "spill.schema.json")


def without(document, *path):
    """A copy of document without the key at the end of path."""
    copy = json.loads(json.dumps(document))
    node = copy
    for step in path[:-1]:
        node = node[step]
    del node[path[-1]]
    return copy


def replaced(document, value, *path):
    copy = json.loads(json.dumps(document))
    node = copy
    for step in path[:-1]:
        node = node[step]
    node[path[-1]] = value
    return copy


class SpillSchemaTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(SCHEMA) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        cls.validator = jsonschema.Draft202012Validator(schema)

    def errors(self, document):
        return list(self.validator.iter_errors(document))

    def test_the_bundled_sample_fits(self):
        with open(SAMPLE) as f:
            documents = [json.loads(line) for line in f if line.strip()]
        self.assertEqual(len(documents), 12)
        for number, document in enumerate(documents, 1):
            with self.subTest(line=number):
                self.assertEqual(self.errors(document), [])

    def test_what_the_reader_takes_fits(self):
        good = spill(4)
        cases = [("a spill", good),
                 ("a start-of-run document", {"daq_event_type": "start_of_run", "run_number": 7}),
                 ("a null event and null lists", replaced(replaced(good, None, "recon_events", 0, "sci_fi_event",
                                                                   "tracks"), [None, {}], "recon_events")),
                 ("keys nobody reads", replaced(good, {"any": [1, "two"]}, "calibration")),
                 ("no events key", without(good, "recon_events"))]
        for name, document in cases:
            with self.subTest(name):
                self.assertEqual(self.errors(document), [])

    def test_lines_the_reader_refuses_do_not_fit(self):
        good = spill(4)
        event = ("recon_events", 0)
        point = event + ("sci_fi_event", "tracks", 0, "track_points", 0)
        cases = [("no spill key at all", {}),
                 ("not an object", [good]),
                 ("a missing coordinate", without(good, *event, "tof_event", "tof_space_points", "tof0", 0,
                                                  "global_pos_z")),
                 ("a missing momentum", without(good, *point, "momentum")),
                 ("a number as text", replaced(good, "1.5", *point, "position", "x")),
                 ("a real for the run number", replaced(good, 7.5, "run_number")),
                 ("a run number past an int", replaced(good, 2 ** 31, "run_number")),
                 ("a tracker as text", replaced(good, "0", *point, "tracker")),
                 ("an event that is a number", replaced(good, [1], "recon_events")),
                 ("a list that is an object", replaced(good, {}, *event, "sci_fi_event", "tracks")),
                 ("a spill type that is a number", replaced(good, 1, "daq_event_type"))]
        for name, document in cases:
            with self.subTest(name):
                self.assertNotEqual(self.errors(document), [])


if __name__ == "__main__":
    unittest.main()
