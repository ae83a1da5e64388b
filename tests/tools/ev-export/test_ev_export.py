"""The ev-export command, run as a user runs it."""

import json
import os
import re
import shutil
import signal
import stat
import subprocess
import time
import unittest
import xml.etree.ElementTree as ET

from evexport_support import (BUNDLED, RUN, SAMPLE, FolderTest, binary, clean_environment, event, lines,
                              listing, output_name, reaped, run, spill)

SUMMARY = re.compile(r"^ev-export: (\d+) spills? read, (?:(\d+) failed, )?(\d+) exported, (?:(\d+) skipped, )?"
                     r"(\d+) events? written to (.+) in \d+\.\d\d s$", re.M)
HEPREP = "{http://www.freehep.org/HepRep}"


def summary(result):
    """(read, failed, exported, written, dest) of the one summary line on standard output,
    whose spills read are each exported, skipped or failed."""
    found = SUMMARY.findall(result.stdout)
    if len(found) != 1:
        raise AssertionError("no single summary line in:\n" + result.stdout + result.stderr)
    read, failed, exported, skipped, written, dest = found[0]
    if int(read) != int(failed or 0) + int(exported) + int(skipped or 0):
        raise AssertionError("the summary does not add up: " + result.stdout)
    return int(read), int(failed or 0), int(exported), int(written), dest


def heprep_files(folder):
    return [name for name in listing(folder) if name.endswith(".heprep")]


class SampleExportTest(FolderTest):
    """The bundled sample, exported with every default."""

    def test_summary_counts_match_the_files_written(self):
        result = run(["--verbose", "--dest", "out", SAMPLE], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(summary(result), (12, 0, 10, 50, "out/"))
        expected = sorted(output_name(s, e, run=1862) for s in range(1, 11) for e in range(5))
        self.assertEqual(listing(self.path("out")), expected)  # nothing else: no staging folder left
        self.assertEqual(listing(self.dir), ["out"])  # the temporary data.heprep is gone
        for name in expected:
            with open(self.path("out", name)) as f:
                self.assertTrue(f.read().endswith("</heprep:heprep>\n"), name)
        self.assertEqual(result.stdout.count("EVExporter: processing spill "), 50)
        self.assertEqual(result.stderr.count("Exporting spill no: "), 10)

    def test_every_file_is_valid_against_the_schema(self):
        schema = os.environ.get("EV_HEPREP_XSD", "")
        if not os.path.isfile(schema) or shutil.which("xmllint") is None:
            self.skipTest("no HepRep schema or no xmllint")
        result = run(["--quiet", "--dest", "out", SAMPLE], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        files = [self.path("out", name) for name in heprep_files(self.path("out"))]
        self.assertEqual(len(files), 50)
        check = subprocess.run(["xmllint", "--noout", "--schema", schema] + files,
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr[-3000:])


class SelectionTest(FolderTest):
    """Which spills are exported: the step, the datacards, the input forms."""

    def test_step_selects_multiples_of_physics_spills(self):
        # Spill 4 also comes as a calibration spill: never exported, whatever its number.
        documents = [spill(n) for n in range(1, 7)] + [spill(4, daq_event_type="calibration")]
        spills_file = self.write("spills.jsonl", lines(*documents))
        cards = self.write("cards.json", json.dumps({"EVOnlineSpillStep": 3}))
        cases = [
            ("default step 1", [spills_file], None, [1, 2, 3, 4, 5, 6]),
            ("step 2", ["--step", "2", spills_file], None, [2, 4, 6]),
            ("step=4", ["--step=4", spills_file], None, [4]),
            ("step above every number", ["--step", "50", spills_file], None, []),
            ("datacards", ["--datacards", cards, spills_file], None, [3, 6]),
            ("standard input", ["--step", "3", "-"], lines(*documents), [3, 6]),
        ]
        for name, args, stdin_text, exported in cases:
            with self.subTest(name):
                dest = self.path("out-" + name.replace(" ", "-"))
                result = run(["--dest", dest] + args, cwd=self.dir, stdin_text=stdin_text)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(summary(result), (7, 0, len(exported), 2 * len(exported), dest + "/"))
                self.assertEqual(heprep_files(dest), sorted(output_name(s, e) for s in exported for e in (0, 1)))

    def test_library_lines_only_with_verbose_and_errors_always(self):
        spills_file = self.write("spills.jsonl", lines(spill(1), "not a spill", spill(2)))
        cases = [("default", [], False), ("verbose", ["--verbose"], True), ("-v", ["-v"], True),
                 ("quiet", ["--quiet"], False)]
        results = {}
        for name, args, shown in cases:
            with self.subTest(name):
                result = results[name] = run(args + ["--dest", name, spills_file], cwd=self.dir)
                self.assertEqual(result.returncode, 1)
                self.assertEqual("EVExporter: processing spill 1   event: 0\n" in result.stdout, shown)
                self.assertEqual("Exporting spill no: 2\n" in result.stderr, shown)
                self.assertIn(spills_file + ":2:1: ", result.stderr)
                self.assertEqual(summary(result)[:4], (3, 1, 2, 4))
                self.assertEqual(heprep_files(self.path(name)), heprep_files(self.path("default")))
        # Without --verbose the closing line is all standard output holds.
        self.assertEqual(results["default"].stdout.count("\n"), 1)


class BadInputTest(FolderTest):

    def test_bad_lines_are_reported_and_every_good_spill_exported(self):
        no_alpha = spill(3)
        no_alpha["recon_events"][1]["sci_fi_event"]["clusters"] = [
            {"tracker": 0, "station": 1, "plane": 2, "position": {"x": 0.0, "y": 0.0, "z": 13908.0}}]
        spills_file = self.write("spills.jsonl", lines(
            spill(1), "{\"daq_event_type\": ", "", no_alpha, "{}", spill(2),
            {"daq_event_type": "physics_event", "run_number": RUN, "spill_number": 5}))
        result = run(["--dest", "out", spills_file], cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        # Line 3 is blank: passed over, but still counted in the line numbers.
        # The parser's message spans lines: it is reported on one.
        self.assertIn(spills_file + ":2:20: Syntax error: value, object or array expected.\n", result.stderr)
        self.assertIn(spills_file + ":4: recon_events[1].sci_fi_event.clusters[0].alpha is missing", result.stderr)
        self.assertIn(spills_file + ":5: the line is no spill: it has none of the keys daq_event_type, run_number, "
                      "spill_number and recon_events; see ", result.stderr)
        self.assertIn(spills_file + ":7: ReconEvents were NULL", result.stderr)
        self.assertEqual(summary(result)[:4], (6, 4, 2, 4))
        self.assertEqual(heprep_files(self.path("out")), sorted(output_name(s, e) for s in (1, 2) for e in (0, 1)))
        self.assertNotIn("data.heprep", listing(self.dir))

    def test_exit_statuses(self):
        good = self.write("good.jsonl", lines(spill(1)))
        bad = self.write("bad.jsonl", lines(spill(1), "[1, 2]"))
        missing = self.path("missing.jsonl")
        not_json = self.write("cards.txt", "EVOnlineSpillStep = 2\n")
        cases = [
            ("every spill went through", [good], 0, ""),
            ("a bad line", [bad], 1, bad + ":2: "),
            ("a missing file, the next one still read", [missing, good], 1, "cannot open " + missing),
            ("a folder for a file", [self.dir], 1, "cannot open " + self.dir),
            ("datacards not JSON", ["--datacards", not_json, good], 1, not_json + ":1:1: Syntax error"),
            ("datacards missing", ["--datacards", missing, good], 1, "cannot read the datacards " + missing),
            ("unknown option", ["--bogus", good], 2, "unknown option '--bogus'"),
            ("missing value", [good, "--step"], 2, "--step needs a value"),
            ("empty value", ["--dest=", good], 2, "--dest needs a value"),
            ("step not a number", ["--step", "x", good], 2, "--step needs a whole number, 0 or more, not 'x'"),
            ("step negative", ["--step", "-2", good], 2, "--step needs a whole number, 0 or more, not '-2'"),
            ("step too large", ["--step", "99999999999", good], 2, "--step needs a whole number, 0 or more"),
            ("negative event", ["--spill", "1", "--event", "-1", good], 2, "--event needs a whole number, 0 or more"),
            ("no input file", ["--step", "2"], 2, "no input file"),
            ("spill without event", ["--spill", "1", good], 2, "--spill K needs --event I (to export every event "
                                                                "of spill K, give --spills K)"),
            ("view without spill", ["--view", good], 2, "--view needs --spill and --event"),
            ("step and datacards", ["--step", "2", "--datacards", good, good], 2, "do not go together"),
        ]
        for name, args, status, message in cases:
            with self.subTest(name):
                result = run(["--dest", self.path("out")] + args, cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                if status == 2:
                    self.assertIn("Try 'ev-export --help'", result.stderr)
                    self.assertEqual(result.stdout, "")
        missing_run = run(["--dest", self.path("out2"), missing, good], cwd=self.dir)
        self.assertEqual(summary(missing_run)[:4], (1, 0, 1, 2))

    def test_a_data_file_in_the_working_folder_is_left_alone(self):
        good = self.write("good.jsonl", lines(spill(1)))
        self.write("data.heprep", "someone else's file\n")
        for args in (["--dest", "out"], ["--dest", "one", "--spill", "1", "--event", "0"]):
            with self.subTest(" ".join(args)):
                result = run(args + [good], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(self.path("data.heprep")) as f:
                    self.assertEqual(f.read(), "someone else's file\n")
        self.assertEqual(heprep_files(self.path("out")), [output_name(1, 0), output_name(1, 1)])
        self.assertEqual(heprep_files(self.path("one")), [output_name(1, 0)])

    def test_geometry_and_datacards_are_checked_before_any_file_is_written(self):
        good = self.write("good.jsonl", lines(spill(1)))
        ns = 'xmlns:heprep="http://www.freehep.org/HepRep"'
        geometry_cases = [
            ("default namespace", '<heprep xmlns="http://www.freehep.org/HepRep">\n</heprep>\n',
             "gives its HepRep root element no prefix"),
            ("another prefix", '<h:heprep xmlns:h="http://www.freehep.org/HepRep">\n</h:heprep>\n',
             "gives its HepRep root element the prefix h"),
            ("no namespace", "<heprep:heprep>\n</heprep:heprep>\n",
             "is not a HepRep document (its root element is heprep:heprep in no namespace)"),
            ("root closed within a line", "<heprep:heprep %s><heprep:typetree/></heprep:heprep>\n" % ns,
             "has no line that begins with </heprep:heprep>"),
            # Near misses, each let through by a root-element test that drops one condition.
            ("namespace mistyped", '<heprep:heprep xmlns:heprep="http://www.freehep.org/heprep">\n</heprep:heprep>\n',
             "is not a HepRep document (its root element is heprep:heprep in the namespace "
             "http://www.freehep.org/heprep)"),
            ("namespace with a trailing slash",
             '<heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep/">\n</heprep:heprep>\n',
             "(its root element is heprep:heprep in the namespace http://www.freehep.org/HepRep/)"),
            ("namespace over https", '<heprep:heprep xmlns:heprep="https://www.freehep.org/HepRep">\n</heprep:heprep>\n',
             "(its root element is heprep:heprep in the namespace https://www.freehep.org/HepRep)"),
            ("bare root, no namespace at all", "<heprep>\n</heprep>\n",
             "is not a HepRep document (its root element is heprep in no namespace)"),
            ("root named in another case", "<heprep:HepRep %s>\n</heprep:HepRep>\n" % ns,
             "(its root element is heprep:HepRep in the namespace http://www.freehep.org/HepRep)"),
            ("root named longer", "<heprep:heprepx %s>\n</heprep:heprepx>\n" % ns,
             "(its root element is heprep:heprepx in the namespace http://www.freehep.org/HepRep)"),
            ("HepRep element below another root", "<wrapper %s>\n<heprep:heprep>\n</heprep:heprep>\n</wrapper>\n" % ns,
             "(its root element is wrapper in no namespace)"),
            ("prefix that begins like heprep", '<heprep2:heprep xmlns:heprep2="http://www.freehep.org/HepRep">\n'
                                               "</heprep2:heprep>\n",
             "gives its HepRep root element the prefix heprep2"),
            ("closing tag indented", "<heprep:heprep %s>\n  </heprep:heprep>\n" % ns,
             "has no line that begins with </heprep:heprep>"),
        ]
        cards_cases = [
            ("not an object", "[1, 2]\n", "are not a JSON object: expected an object such as "
                                           '{"EVOnlineSpillStep": 5}'),
            ("no step", '{"Other": 1}\n', "have no EVOnlineSpillStep: expected an integer"),
            ("step not whole", '{"EVOnlineSpillStep": 2.5}\n', "EVOnlineSpillStep in the datacards %s is 2.5"),
            ("step a text", '{"EVOnlineSpillStep": "5"}\n', 'EVOnlineSpillStep in the datacards %s is "5"'),
            ("step too large", '{"EVOnlineSpillStep": 3000000000}\n', "is 3000000000: expected an integer from "
                                                                       "-2147483648 to 2147483647"),
        ]
        cases = [(name, ["--geometry", self.write(name + ".heprep", text)], reason)
                 for name, text, reason in geometry_cases]
        for name, text, reason in cards_cases:
            cards = self.write(name + ".json", text)
            cases.append((name, ["--datacards", cards], reason.replace("%s", cards)))
        for name, args, reason in cases:
            with self.subTest(name):
                dest = self.path("out-" + name.replace(" ", "-"))
                result = run(["--dest", dest] + args + [good], cwd=self.dir)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(dest))
        cards = self.write("cards.json", '{"EVOnlineSpillStep": -1, "Other": [1]}\n')
        result = run(["--dest", "out", "--datacards", cards, good], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(heprep_files(self.path("out")), [output_name(1, 0), output_name(1, 1)])

    def test_missing_geometry_stops_before_any_spill(self):
        good = self.write("good.jsonl", lines(spill(1)))
        result = run(["--dest", "out", "--geometry", self.path("nowhere.heprep"), good], cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read the detector geometry file " + self.path("nowhere.heprep"), result.stderr)
        self.assertEqual(heprep_files(self.path("out")), [])

    def test_an_export_that_throws_fails_its_spill_and_leaves_no_temporary_file(self):
        spills_file = self.write("spills.jsonl", lines(spill(1), spill(2)))
        self.write("broken/ParentGeometryFile.dat", "Module Tracker0.dat\n{\n  Bogus 1 2 3\n}\n")
        os.makedirs(self.path("no-root"))  # so that the fallback module tree is missing too
        env = clean_environment(VANT_ROOT_DIR=self.path("no-root"))
        result = run(["--dest", "out", "--modules", self.path("broken"),
                      "--geometry", os.path.join(BUNDLED, "DetectorGeometry.heprep"), spills_file],
                     cwd=self.dir, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Caught exception while building DrovModules", result.stderr)
        for line in (1, 2):
            self.assertIn("%s:%d: cannot read module-tree file '%s'" % (
                spills_file, line, self.path("no-root", "src", "utilities", "event-viewer", "ParentGeometryFile.dat")),
                result.stderr)
        self.assertEqual(summary(result)[:4], (2, 2, 0, 0))
        self.assertEqual(sorted(listing(self.dir)), ["broken", "no-root", "out", "spills.jsonl"])
        self.assertEqual(listing(self.path("out")), [])

    def test_a_repeated_spill_is_reported_when_it_replaces_files(self):
        spills_file = self.write("spills.jsonl", lines(spill(1), spill(1)))
        result = run(["--dest", "out", spills_file], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(spills_file + ":2: " + output_name(1, 0) + " replaces a file written earlier in this run",
                      result.stderr)
        # A replaced file is one file: counted once, as the folder holds it.
        self.assertEqual(summary(result)[:4], (2, 0, 2, 2))
        self.assertEqual(len(heprep_files(self.path("out"))), 2)


class HelpTest(FolderTest):

    def test_help_lists_every_option_with_examples(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                result = run([flag], cwd=self.dir)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith("Usage: ev-export [options] SPILLS..."))
                for option in ("--step N", "--datacards FILE", "--dest DIR", "--geometry FILE", "--modules DIR",
                               "--spill K --event I", "--mode M", "--view", "--java DIR", "--heprapp DIR",
                               "--jobs N", "--shard I/N", "--quiet", "--version", "Examples:",
                               "--spills LIST", "--runs LIST", "--event I", "-v, --verbose", "Exit status:",
                               "130 for Ctrl-C (SIGINT), 143 for SIGTERM",
                               "ev-export --dest out /usr/share/reducecppevexport/sample/spills.jsonl"):
                    self.assertIn(option, result.stdout)
                self.assertEqual(listing(self.dir), [])

    def test_version(self):
        result = run(["--version"], cwd=self.dir)
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^ev-export \d+\.\d+\.\d+\n$")


class ConfigurationTest(FolderTest):
    """An option wins over its variable, and a variable over the bundled default."""

    def marked_geometry(self, name, marker):
        with open(os.path.join(BUNDLED, "DetectorGeometry.heprep")) as f:
            text = f.read()
        return self.write(name, text.replace("\n", "\n<!-- %s -->\n" % marker, 1))

    def test_destination_and_geometry_precedence(self):
        spills_file = self.write("spills.jsonl", lines(spill(1, events=1)))
        bundled = os.path.join(BUNDLED, "DetectorGeometry.heprep")
        geometry_a = self.marked_geometry("a.heprep", "geometry A")
        geometry_b = self.marked_geometry("b.heprep", "geometry B")
        cases = [
            # name, variables, options, folder the file lands in (relative to the test's), geometry it begins with
            ("bundled default, files in the working folder", {}, [], "work", bundled),
            ("variables over the defaults", {"EV_DEST_DIR": self.path("var"), "EV_DETGEOM_FILE": geometry_a},
             [], "var", geometry_a),
            ("empty variables count as unset", {"EV_DEST_DIR": "", "EV_DETGEOM_FILE": ""}, [], "work2", bundled),
            ("options over the variables", {"EV_DEST_DIR": self.path("var2"), "EV_DETGEOM_FILE": geometry_a},
             ["--dest", self.path("opt"), "--geometry", geometry_b], "opt", geometry_b),
        ]
        for name, variables, args, folder, geometry in cases:
            with self.subTest(name):
                cwd = self.path(folder) if folder.startswith("work") else self.dir
                os.makedirs(cwd, exist_ok=True)
                result = run(args + [spills_file], cwd=cwd, env=clean_environment(**variables))
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(geometry) as f:
                    head = f.read().split("</heprep:heprep>")[0]
                with open(self.path(folder, output_name(1, 0))) as f:
                    self.assertTrue(f.read().startswith(head))
        self.assertFalse(os.path.exists(self.path("var2")))

    def helix_start_z(self, path):
        """The z of the first sample of the upstream helix in an output file."""
        root = ET.parse(path).getroot()
        for node in root.iter(HEPREP + "type"):
            if node.get("name") == "TKUHelicalTrackTest":
                return float(next(node.iter(HEPREP + "point")).get("z"))
        raise AssertionError("no upstream helix in " + path)

    def test_module_tree_precedence(self):
        spills_file = self.write("spills.jsonl", lines(spill(1, events=1)))
        moved = self.path("moved")  # the upstream tracker placed 1000 mm further downstream
        shutil.copytree(BUNDLED, moved, ignore=shutil.ignore_patterns("*.cc", "*.hh", "CMakeLists.txt"))
        with open(os.path.join(moved, "Tracker0.dat")) as f:
            text = f.read()
        self.assertIn("Position   0 0 13908 mm", text)
        with open(os.path.join(moved, "Tracker0.dat"), "w") as f:
            f.write(text.replace("Position   0 0 13908 mm", "Position   0 0 14908 mm"))
        empty = self.path("empty")
        os.makedirs(empty)
        cases = [
            ("bundled default", {}, [], 13912.0),  # one 4 mm step past station 1
            ("variable over the default", {"EV_GEOM_HOME": moved}, [], 14912.0),
            ("option over the variable", {"EV_GEOM_HOME": empty}, ["--modules", moved], 14912.0),
        ]
        for name, variables, args, first_z in cases:
            with self.subTest(name):
                dest = self.path("out-" + name.replace(" ", "-"))
                result = run(["--dest", dest] + args + [spills_file], cwd=self.dir, env=clean_environment(**variables))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertAlmostEqual(self.helix_start_z(os.path.join(dest, output_name(1, 0))), first_z, places=3)
        result = run(["--dest", "x", spills_file], cwd=self.dir, env=clean_environment(EV_GEOM_HOME=empty))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read the module tree file " + empty + "/ParentGeometryFile.dat", result.stderr)


FAKE_JAVA = """#!/bin/sh
printf '%s\\n' "$@" > "$(dirname "$0")/../arguments"
[ -f "$4" ] && echo present > "$(dirname "$0")/../file-present"
exit 0
"""


class OneEventTest(FolderTest):

    def fake_java(self, name):
        home = self.path(name)
        self.write(os.path.join(name, "bin", "java"), FAKE_JAVA)
        os.chmod(os.path.join(home, "bin", "java"), stat.S_IRWXU)
        return home

    def recorded(self, java_home):
        path = os.path.join(java_home, "arguments")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read().splitlines()

    def test_one_event_opens_in_the_viewer(self):
        spills_file = self.write("spills.jsonl", lines(spill(1), spill(2, events=3), spill(3)))
        java = self.fake_java("java")
        other_java = self.fake_java("other-java")
        heprapp = self.path("heprapp")
        dest = self.path("out")
        cases = [
            ("options", {}, ["--java", java, "--heprapp", heprapp]),
            ("variables", {"EV_JAVA_DIR": java, "EV_HEPRAPP_DIR": heprapp}, []),
            ("option over variable", {"EV_JAVA_DIR": other_java, "EV_HEPRAPP_DIR": heprapp}, ["--java", java]),
        ]
        for name, variables, args in cases:
            with self.subTest(name):
                for home in (java, other_java):
                    for record in ("arguments", "file-present"):
                        if os.path.exists(os.path.join(home, record)):
                            os.remove(os.path.join(home, record))
                result = run(["--dest", dest, "--spill", "2", "--event", "1", "--view"] + args + [spills_file],
                             cwd=self.dir, env=clean_environment(**variables))
                self.assertEqual(result.returncode, 0, result.stderr)
                output = os.path.join(dest, output_name(2, 1))
                self.assertEqual(self.recorded(java), ["-jar", os.path.join(heprapp, "HepRApp.jar"), "-file", output])
                self.assertTrue(os.path.exists(os.path.join(java, "file-present")))
                self.assertIsNone(self.recorded(other_java))
                self.assertEqual(heprep_files(dest), [output_name(2, 1)])
                self.assertEqual(summary(result), (2, 0, 1, 1, dest + "/"))

    def test_one_event_without_viewer_and_its_failures(self):
        spills_file = self.write("spills.jsonl", lines(spill(4, events=2)))
        cases = [
            # name, args, status, files, message
            ("export", ["--spill", "4", "--event", "1"], 0, [output_name(4, 1)], ""),
            ("mode matching the mask", ["--spill", "4", "--event", "0", "--mode", "10"], 0, [output_name(4, 0)], ""),
            ("mode passing the event over", ["--spill", "4", "--event", "0", "--mode", "62"], 0, [],
             "has detector mask 10, which mode 62 does not export"),
            ("event not there", ["--spill", "4", "--event", "2"], 1, [],
             "ev-export: spill 4 has 2 events (0 to 1), so no event 2 to export\n"),
            ("spill not there", ["--spill", "5", "--event", "0"], 1, [], "no spill numbered 5"),
        ]
        for name, args, status, files, message in cases:
            with self.subTest(name):
                dest = self.path("out-" + name.replace(" ", "-"))
                result = run(["--dest", dest] + args + [spills_file], cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(heprep_files(dest), files)
                self.assertIn(message, result.stderr)
                self.assertNotIn("data.heprep", listing(self.dir))


class InterruptTest(FolderTest):

    def test_a_signal_between_spills_keeps_what_was_exported_and_sets_the_status(self):
        # 128 + the signal's number, as the shell reports a command a signal ended.
        for stop, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal.Signals(stop).name):
                dest = self.path("out-%d" % stop)
                process = subprocess.Popen([binary(), "--quiet", "--dest", dest, "-"], cwd=self.dir,
                                           env=clean_environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True)
                with reaped(process):
                    process.stdin.write(lines(spill(1)))
                    process.stdin.flush()
                    deadline = time.monotonic() + 30
                    while len(heprep_files(dest)) < 2 and time.monotonic() < deadline:
                        time.sleep(0.05)
                    process.send_signal(stop)  # while the command waits for the next line
                    stdout, stderr = process.communicate(timeout=30)
                self.assertEqual(process.returncode, status, stderr)
                self.assertIn("interrupted" if stop == signal.SIGINT else "asked to terminate", stderr)
                self.assertEqual(summary(subprocess.CompletedProcess([], status, stdout, stderr)),
                                 (1, 0, 1, 2, dest + "/"))
                self.assertEqual(listing(dest), [output_name(1, 0), output_name(1, 1)])


if __name__ == "__main__":
    unittest.main()
