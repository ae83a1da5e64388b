"""Choosing what a run exports: --spills, --runs, --event and --mode, alone, together and with --step."""

import re
import unittest

from evexport_support import FolderTest, lines, listing, run, spill

SUMMARY = re.compile(r"^ev-export: (\d+) spills? read, (?:(\d+) failed, )?(\d+) exported, (?:(\d+) skipped, )?"
                     r"(\d+) events? written to .+ in \d+\.\d\d s$", re.M)


def run_spill(run_number, number, events=2):
    document = spill(number, events)
    document["run_number"] = run_number
    return document


def counts(result):
    """(read, failed, exported, skipped, written) of the closing line, which must add up."""
    found = SUMMARY.findall(result.stdout)
    if len(found) != 1:
        raise AssertionError("no single summary line in:\n" + result.stdout + result.stderr)
    read, failed, exported, skipped, written = (int(n or 0) for n in found[0])
    if read != failed + exported + skipped:
        raise AssertionError("the summary does not add up: " + result.stdout)
    return read, failed, exported, skipped, written


def names(*events):
    """The file names of (run, spill, event) triples."""
    return sorted("DROVEvent_%d_%d_%d.heprep" % e for e in events)


class ChoosingTest(FolderTest):

    def setUp(self):
        super().setUp()
        # Run 7 spills 1 to 6, a calibration spill 4, run 8 spills 1 to 3: ten lines.
        documents = [run_spill(7, n) for n in range(1, 7)] + [spill(4, daq_event_type="calibration")]
        documents += [run_spill(8, n) for n in range(1, 4)]
        self.spills = self.write("spills.jsonl", lines(*documents))

    def test_each_choice_exports_its_spills_and_counts_the_rest_as_skipped(self):
        both = lambda run, spills: [(run, s, e) for s in spills for e in (0, 1)]
        cases = [
            # name, options, files written
            ("a range", ["--spills", "2-4"], both(7, [2, 3, 4]) + both(8, [2, 3])),
            ("a number and an open range", ["--spills", "1,5-"], both(7, [1, 5, 6]) + both(8, [1])),
            ("with the step, the multiples among them", ["--spills", "2-6", "--step", "2"],
             both(7, [2, 4, 6]) + both(8, [2])),
            ("a spill the step passes over", ["--spills", "3", "--step", "2"], []),
            ("a run", ["--runs", "8"], both(8, [1, 2, 3])),
            ("a run and spills", ["--runs", "7", "--spills", "6-"], both(7, [6])),
            ("runs not in the input", ["--runs", "1-6,9-"], []),
            ("one event of each spill", ["--spills", "2", "--event", "1"], [(7, 2, 1), (8, 2, 1)]),
            ("the mode every event passes", ["--runs", "8", "--mode", "10"], both(8, [1, 2, 3])),
            ("with workers", ["--jobs", "2", "--runs", "7", "--spills", "5-", "--event", "0"], [(7, 5, 0), (7, 6, 0)]),
        ]
        for name, args, written in cases:
            with self.subTest(name):
                dest = self.path("out-" + re.sub(r"\W+", "-", name))
                result = run(["--dest", dest] + args + [self.spills], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(listing(dest), names(*written))
                exported = len({(r, s) for r, s, _ in written})
                self.assertEqual(counts(result), (10, 0, exported, 10 - exported, len(written)))

    def test_what_the_event_rule_leaves_out_is_told_or_counted(self):
        # A mode no event passes: the spills are exported, with no event to write.
        result = run(["--dest", "none", "--runs", "8", "--mode", "62", self.spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(counts(result), (10, 0, 3, 7, 0))
        self.assertEqual(listing(self.path("none")), [])
        # An event no spill has: each selected spill is skipped, and said so.
        result = run(["--dest", "beyond", "--runs", "7", "--spills", "5-", "--event", "5", self.spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(counts(result), (10, 0, 0, 10, 0))
        for number in (5, 6):
            self.assertIn("spill %d has 2 events (0 to 1), so no event 5 to export\n" % number, result.stderr)
        self.assertEqual(result.stderr.count("no event 5"), 2)

    def test_one_event_of_a_run_chosen_with_runs(self):
        cases = [("the first spill 2", [], [(7, 2, 0)]), ("spill 2 of run 8", ["--runs", "8"], [(8, 2, 0)])]
        for name, args, written in cases:
            with self.subTest(name):
                dest = self.path("out-" + re.sub(r"\W+", "-", name))
                result = run(["--dest", dest, "--spill", "2", "--event", "0"] + args + [self.spills], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(listing(dest), names(*written))
        result = run(["--dest", "nowhere", "--spill", "2", "--event", "0", "--runs", "9", self.spills], cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no spill numbered 2 with reconstructed events in the runs --runs chooses", result.stderr)

    def test_choices_that_cannot_be_met_are_usage_errors(self):
        cases = [
            ("empty list", ["--spills="], "--spills needs a value"),
            ("a range backwards", ["--spills", "5-1"], "--spills: the range 5-1 holds no number"),
            ("an empty part", ["--spills", "1,,3"], "--spills needs numbers and ranges, comma-separated, such as "
                                                   "1-5,9,12-, not '' in '1,,3'"),
            ("a word", ["--runs", "first"], "--runs needs numbers and ranges, comma-separated, such as 1-5,9,12-, "
                                            "not 'first'"),
            ("two dashes", ["--runs", "1-2-3"], "not '1-2-3'"),
            ("a negative number", ["--spills", "-3"], "not '-3'"),
            ("a sign", ["--spills", "+3"], "not '+3'"),
            ("past the largest number", ["--runs", "99999999999999999999"], "not '99999999999999999999'"),
            ("one event and a list", ["--spill", "1", "--event", "0", "--spills", "1"],
             "--spill and --spills do not go together"),
            ("one event and a step", ["--spill", "1", "--event", "0", "--step", "2"],
             "--step and --datacards choose the spills of a whole run, not with --spill"),
            ("the viewer for a whole run", ["--view", "--spills", "1"], "--view needs --spill and --event"),
            ("a negative event", ["--event", "-1"], "--event needs a whole number, 0 or more"),
            ("quiet and verbose", ["--quiet", "--verbose"], "--quiet and --verbose do not go together"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                result = run(["--dest", self.path("out")] + args + [self.spills], cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr.startswith("ev-export: --"), result.stderr)
                self.assertIn(message, result.stderr.splitlines()[0])
                self.assertIn("Try 'ev-export --help'", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(listing(self.path("out")))


if __name__ == "__main__":
    unittest.main()
