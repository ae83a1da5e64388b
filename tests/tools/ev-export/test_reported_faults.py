"""Seven faults a new user met with the command and the module, one case each:
the situation that showed the fault, and what must happen instead."""

import json
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

from evexport_support import (BUNDLED, SAMPLE, SOURCE_DIR, FolderTest, binary, clean_environment, listing,
                              output_name)

GENERATOR = os.path.join(SOURCE_DIR, "tools", "sample-generator", "generate_sample.py")
README = os.path.join(SOURCE_DIR, "README.md")
GEOMETRY = os.path.join(BUNDLED, "DetectorGeometry.heprep")
SUMMARY = re.compile(r"^ev-export: .*$", re.M)
NOBODY = 65534


def malformed(folder):
    """Names of the files in folder that are not well-formed XML."""
    bad = []
    for name in listing(folder):
        if os.path.isdir(os.path.join(folder, name)):
            continue
        try:
            ET.parse(os.path.join(folder, name))
        except ET.ParseError:
            bad.append(name)
    return bad


def readme_python_snippet():
    """The Python block of the README's section on the Python module."""
    with open(README) as f:
        text = f.read()
    section = text.split("## Using the Python module", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


class ReportedFaultsTest(FolderTest):
    """Each case sets up what the user did and checks the outcome."""

    def generated(self, name, spills, events):
        path = self.path(name)
        subprocess.run([sys.executable, GENERATOR, "--spills", str(spills), "--events", str(events), "-o", path],
                       check=True)
        return path

    def start(self, args, cwd, env=None, user=None):
        return subprocess.Popen([binary()] + args, cwd=cwd, env=env or clean_environment(), user=user,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def finish(self, process):
        out, err = process.communicate(timeout=300)
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def summary(self, result):
        lines = SUMMARY.findall(result.stdout)
        self.assertEqual(len(lines), 1, result.stdout + result.stderr)
        return re.sub(r" in \d+\.\d\d s$", "", lines[0])

    # 1. Two runs at once in one working folder, to two output folders.
    def concurrent_runs_in_one_folder(self):
        spills = self.generated("spills.jsonl", 10, 50)
        runs = [self.start(["--quiet", "--dest", dest, spills], cwd=self.dir) for dest in ("a", "b")]
        for dest, process in zip(("a", "b"), runs):
            result = self.finish(process)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.summary(result),
                             "ev-export: 12 spills read, 10 exported, 2 skipped, 500 events written to %s/" % dest)
            self.assertEqual(len(listing(self.path(dest))), 500)
            self.assertEqual(malformed(self.path(dest)), [])

    # 2. Two framework processes hosting the module in one working folder.
    def concurrent_hosts_in_one_folder(self):
        spills = self.generated("spills.jsonl", 10, 50)
        host = ("import json, sys\n"
                "from _ReduceCppEVExport import ReduceCppEVExport\n"
                "reducer = ReduceCppEVExport()\n"
                "reducer.birth(json.dumps({'EVOnlineSpillStep': 1}))\n"
                "for line in open(sys.argv[1]):\n"
                "    reducer.process(json.loads(line))\n")
        hosts = []
        for dest in ("a", "b"):
            os.makedirs(self.path(dest))
            env = dict(os.environ, EV_DEST_DIR=self.path(dest), EV_GEOM_HOME=BUNDLED, EV_DETGEOM_FILE=GEOMETRY)
            hosts.append(subprocess.Popen([sys.executable, "-c", host, spills], cwd=self.dir, env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for dest, process in zip(("a", "b"), hosts):
            self.assertEqual(process.wait(timeout=300), 0)
            self.assertEqual(len(listing(self.path(dest))), 500)
            self.assertEqual(malformed(self.path(dest)), [])

    # 3. A geometry file that is not a HepRep document.
    def geometry_that_is_not_heprep(self):
        with open(GEOMETRY) as f:
            heprep = f.read()
        cases = [
            ("text", "just some text\n", "is not XML"),
            ("JSON", '{"geometry": []}\n', "is not XML"),
            ("empty", "", "is not XML"),
            ("truncated HepRep", heprep[:len(heprep) // 2], "is not XML"),
            ("XML of another kind", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
             "is not a HepRep document"),
        ]
        for name, text, reason in cases:
            with self.subTest(name):
                geometry = self.write("geometry-%s.heprep" % name.replace(" ", "-"), text)
                dest = self.path("out-" + name.replace(" ", "-"))
                result = self.finish(self.start(["--dest", dest, "--geometry", geometry, SAMPLE], cwd=self.dir))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("ev-export: the detector geometry file %s %s" % (geometry, reason), result.stderr)
                self.assertIn("a HepRep document (root element heprep:heprep in the namespace "
                              "http://www.freehep.org/HepRep)", result.stderr)
                self.assertEqual(listing(dest), [])

    # 4. An output name taken by a folder.
    def output_name_taken_by_a_folder(self):
        blocked = self.path("out", output_name(1, 0, run=1862))
        os.makedirs(blocked)
        result = self.finish(self.start(["--quiet", "--dest", "out", SAMPLE], cwd=self.dir))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(),
                         ["%s:2: cannot move %s into out/: Is a directory" % (SAMPLE, output_name(1, 0, run=1862))])
        self.assertEqual(self.summary(result),
                         "ev-export: 12 spills read, 1 failed, 9 exported, 2 skipped, 49 events written to out/")
        self.assertEqual(len(listing(self.path("out"))), 50)  # 49 files and the folder
        self.assertEqual(malformed(self.path("out")), [])

    # 5. A working folder that cannot be written.
    def unwritable_working_folder(self):
        work = self.path("read-only")
        os.makedirs(self.path("out"))
        os.makedirs(work)
        os.chmod(self.dir, 0o755)
        os.chmod(work, 0o555)
        os.chmod(self.path("out"), 0o777)
        user = NOBODY if os.geteuid() == 0 else None  # root writes into read-only folders
        for args in (["--dest", self.path("out")], ["--quiet", "--dest", self.path("out")]):
            with self.subTest(" ".join(args[:-2]) or "default"):
                result = self.finish(self.start(args + [SAMPLE], cwd=work, user=user))
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                self.assertNotIn("HepRepXMLWriter", result.stdout + result.stderr)
                if "--quiet" in args:
                    self.assertEqual(result.stderr, "")
                self.assertEqual(len(listing(self.path("out"))), 50)
                self.assertEqual(malformed(self.path("out")), [])

    # 6. The README's Python snippet, run as its comments say for a build tree (the installed package
    # runs it as written: tests/install); and the settings an empty module-tree path needs.
    def readme_snippet_and_module_tree_settings(self):
        build = os.environ.get("EV_BUILD_DIR", "")
        installed_root = 'data = "/usr/share/reducecppevexport"'
        snippet = readme_python_snippet()
        self.assertIn(installed_root, snippet)
        snippet = snippet.replace(installed_root, "data = %r" % os.path.join(build, "share", "reducecppevexport"))
        env = {k: v for k, v in clean_environment().items() if k != "PYTHONPATH"}
        env["PYTHONPATH"] = os.path.join(build, "python")
        result = subprocess.run([sys.executable, "-c", snippet], cwd=self.dir, env=env,
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        written = [name for name in listing(self.dir) if name.startswith("DROVEvent_")]
        for folder in listing(self.dir):
            if os.path.isdir(self.path(folder)) and not os.path.islink(self.path(folder)):
                written += [name for name in listing(self.path(folder)) if name.startswith("DROVEvent_")]
        self.assertEqual(len(written), 50)

        nowhere = self.path("no-framework")
        os.makedirs(nowhere)
        result = self.finish(self.start(["--dest", "x", "--geometry", GEOMETRY, SAMPLE], cwd=self.dir,
                                        env=clean_environment(VANT_ROOT_DIR=nowhere)))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read the module tree file %s/src/utilities/event-viewer/ParentGeometryFile.dat"
                      % nowhere, result.stderr)
        self.assertIn("EV_GEOM_HOME", result.stderr)
        self.assertIn("VANT_ROOT_DIR", result.stderr)

    # 7. Error texts with the framework's internal names and positions that are not the file's.
    def json_errors_name_the_file_position(self):
        cards = self.write("notjson.txt", "EVOnlineSpillStep = 2\n")
        multi = self.write("cards.json", '{\n  "EVOnlineSpillStep": 2,\n  oops\n}\n')
        spills = self.write("spills.jsonl", '{"daq_event_type": "physics_event"}\n{"run_number": 1,, }\n')
        cases = [
            (["--datacards", cards, SAMPLE], cards + ":1:1: Syntax error: value, object or array expected."),
            (["--datacards", multi, SAMPLE], multi + ":3:3: Missing '}' or object member name"),
            ([spills], spills + ":2:18: Missing '}' or object member name"),
        ]
        for args, message in cases:
            with self.subTest(message):
                result = self.finish(self.start(["--dest", "out"] + args, cwd=self.dir))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message + "\n", result.stderr)
                self.assertNotIn("JsonWrapper", result.stderr)
                self.assertNotIn("* Line", result.stderr)
        self.assertIn(spills + ":1: ReconEvents were NULL\n", result.stderr)
        self.assertNotIn("ReduceCppEVExport::", result.stderr)

    def test_each_reported_fault(self):
        cases = [
            ("1 concurrent runs in one folder", self.concurrent_runs_in_one_folder),
            ("2 concurrent hosts in one folder", self.concurrent_hosts_in_one_folder),
            ("3 geometry that is not HepRep", self.geometry_that_is_not_heprep),
            ("4 output name taken by a folder", self.output_name_taken_by_a_folder),
            ("5 unwritable working folder", self.unwritable_working_folder),
            ("6 README snippet and module-tree settings", self.readme_snippet_and_module_tree_settings),
            ("7 JSON errors name the file position", self.json_errors_name_the_file_position),
        ]
        for name, case in cases:
            with self.subTest(name):
                self.setUp()  # a fresh folder for each case
                case()


if __name__ == "__main__":
    unittest.main()
