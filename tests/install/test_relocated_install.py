"""An installation moved to another folder works from an unrelated folder, with
a clean environment and the source and build trees out of reach, and writes
what the build tree writes."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from install_support import (BUILD_DIR, PACKAGE, PYTHON_DIR, SAMPLE, export_with_build_tree, hidden, install,
                             main, require_mount_namespaces, same_files)

PATH = "/usr/bin:/bin"
NODE_PATH = os.path.dirname(os.path.realpath(shutil.which("node") or "/usr/bin/node")) + ":" + PATH

# The module as the framework drives it, with only the installed data; prints
# what the record and the ROOT module it was wrapped by are.
PYTHON_EXPORT = r"""
import importlib.util, json, os, sys
assert importlib.util.find_spec("ROOT") is None, "a ROOT module is on the search path"
import _ReduceCppEVExport
reducer = _ReduceCppEVExport.ReduceCppEVExport()
reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))
for line in open("spills.jsonl"):
    image = reducer.process(json.loads(line))
reducer.death()
print(json.dumps({"record": image.Class_Name(), "root": sys.modules["ROOT"].__file__,
                  "module": _ReduceCppEVExport.__file__}))
"""


# Another ROOT module in a folder on the search path (a user's own wrapper of the ROOT the
# installation holds, so that its proxies work): it leaves a mark when imported.
OTHER_ROOT = r"""
import importlib.machinery, importlib.util, os, sys
_self = sys.modules[__name__]
_spec = importlib.machinery.PathFinder.find_spec("ROOT", [os.environ["WRAPPED_ROOT_DIR"]])
_root = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_root)
sys.modules[__name__] = _self  # loading the extension registered it under the same name
globals().update({name: value for name, value in vars(_root).items() if not name.startswith("__")})
os.environ["OTHER_ROOT_IMPORTED"] = "1"
"""

# One spill through the module, another ROOT on the search path, imported first or not; prints which
# ROOT the process holds afterwards and whether the other one was ever imported.
PYTHON_ROOT_CHOICE = r"""
import json, os, sys
if sys.argv[1] == "imported":
    import ROOT
    first = ROOT
import _ReduceCppEVExport
reducer = _ReduceCppEVExport.ReduceCppEVExport()
reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))
image = reducer.process(json.loads(open("spills.jsonl").readline()))
held = sys.modules["ROOT"]
print(json.dumps({"record": image.Class_Name(), "root": held.__file__,
                  "other imported": os.environ.get("OTHER_ROOT_IMPORTED") == "1",
                  "same object": sys.argv[1] != "imported" or held is first}))
"""


class RelocatedInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_mount_namespaces()
        cls.top = tempfile.mkdtemp(prefix="ev-relocated-")
        staged = os.path.join(cls.top, "staged")
        install(staged)
        cls.prefix = os.path.join(cls.top, "elsewhere", "ev")
        os.makedirs(os.path.dirname(cls.prefix))
        os.rename(staged, cls.prefix)
        cls.data = os.path.join(cls.prefix, "share", PACKAGE)
        cls.work = os.path.join(cls.top, "work")
        os.makedirs(cls.work)
        shutil.copyfile(SAMPLE, os.path.join(cls.work, "spills.jsonl"))
        cls.reference = os.path.join(cls.top, "reference")
        export_with_build_tree(cls.reference)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def run_hidden(self, command, variables, timeout=120):
        return subprocess.run(hidden(command, self.work, variables), capture_output=True, text=True,
                              timeout=timeout)

    def test_ev_export_writes_the_build_trees_files(self):
        out = os.path.join(self.top, "ev-export-out")
        run = self.run_hidden([os.path.join(self.prefix, "bin", "ev-export"), "--dest", out, "spills.jsonl"],
                              {"PATH": PATH})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("50 events written", run.stdout)
        same_files(self, out, self.reference)

    def test_a_line_that_is_no_spill_points_to_the_installed_schema(self):
        with open(os.path.join(self.work, "no-spill.jsonl"), "w") as f:
            f.write("{}\n")
        run = self.run_hidden([os.path.join(self.prefix, "bin", "ev-export"), "--dest",
                               os.path.join(self.top, "no-spill-out"), "no-spill.jsonl"], {"PATH": PATH})
        self.assertEqual(run.returncode, 1, run.stderr)
        schema = os.path.join(self.data, "schema", "spill.schema.json")
        self.assertIn("no-spill.jsonl:1: the line is no spill: ", run.stderr)
        self.assertTrue(run.stderr.rstrip("\n").endswith("; see " + schema), run.stderr)
        with open(schema) as f:
            self.assertEqual(json.load(f)["$schema"], "https://json-schema.org/draft/2020-12/schema")

    def test_the_installed_shell_example_runs_with_its_own_installation(self):
        script = os.path.join(self.prefix, "share", "doc", PACKAGE, "examples", "export-sample.sh")
        run = self.run_hidden(["/bin/sh", script], {"PATH": NODE_PATH})
        self.assertEqual(run.returncode, 0, run.stderr)
        same_files(self, os.path.join(self.work, "ev-examples", "all"), self.reference)
        self.assertTrue(os.path.isfile(os.path.join(self.work, "ev-examples", "events.html")))

    def test_links_to_the_commands_elsewhere_find_the_installation(self):
        links = os.path.join(self.top, "links")
        os.makedirs(links)
        for command in ("ev-export", "ev-view"):
            os.symlink(os.path.join(self.prefix, "bin", command), os.path.join(links, command))
        out = os.path.join(self.top, "linked-out")
        run = self.run_hidden([os.path.join(links, "ev-export"), "--quiet", "--dest", out, "spills.jsonl"],
                              {"PATH": PATH})
        self.assertEqual(run.returncode, 0, run.stderr)
        same_files(self, out, self.reference)
        page = os.path.join(self.top, "linked.html")
        run = self.run_hidden([os.path.join(links, "ev-view"), "--static", out, "-o", page], {"PATH": NODE_PATH})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertGreater(os.path.getsize(page), os.path.getsize(os.path.join(self.data, "viewer", "viewer.js")))

    def test_the_python_module_exports_the_same_files_with_its_own_root_module(self):
        out = os.path.join(self.top, "python-out")
        os.makedirs(out)
        bundled = os.path.join(self.data, "src", "utilities", "event-viewer")
        # The module's fallback module tree resolves below the installed data root.
        run = self.run_hidden([sys.executable, "-c", PYTHON_EXPORT], {
            "PATH": PATH, "PYTHONPATH": os.path.join(self.prefix, PYTHON_DIR), "VANT_ROOT_DIR": self.data,
            "EV_GEOM_HOME": os.path.join(self.top, "no-module-tree-here"),
            "EV_DETGEOM_FILE": os.path.join(bundled, "DetectorGeometry.heprep"), "EV_DEST_DIR": out})
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout.splitlines()[-1])
        self.assertEqual(report["record"], "VANT::ImageData")
        private = os.path.join(self.prefix, "lib", PACKAGE, "python") + os.sep
        self.assertTrue(report["root"].startswith(private), report["root"])
        self.assertTrue(report["module"].startswith(os.path.join(self.prefix, PYTHON_DIR) + os.sep))
        same_files(self, out, self.reference)

    def test_the_module_takes_its_own_root_unless_another_is_imported_already(self):
        other = os.path.join(self.top, "other-root")
        os.makedirs(other, exist_ok=True)
        with open(os.path.join(other, "ROOT.py"), "w") as f:
            f.write(OTHER_ROOT)
        private = os.path.join(self.prefix, "lib", PACKAGE, "python") + os.sep
        bundled = os.path.join(self.data, "src", "utilities", "event-viewer")
        # (how the other ROOT stands, where the ROOT the process holds must lie, whether the other was imported)
        cases = [("on the path, not imported", private, False),
                 ("imported before the module's first record", os.path.join(other, "ROOT.py"), True)]
        for name, root, other_imported in cases:
            with self.subTest(name):
                out = os.path.join(self.top, "root-choice-out")
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                run = self.run_hidden([sys.executable, "-c", PYTHON_ROOT_CHOICE,
                                       "imported" if other_imported else "not imported"], {
                    "PATH": PATH, "PYTHONPATH": os.path.join(self.prefix, PYTHON_DIR) + ":" + other,
                    "EV_GEOM_HOME": bundled, "EV_DETGEOM_FILE": os.path.join(bundled, "DetectorGeometry.heprep"),
                    "EV_DEST_DIR": out, "WRAPPED_ROOT_DIR": private})
                self.assertEqual(run.returncode, 0, run.stderr)
                report = json.loads(run.stdout.splitlines()[-1])
                self.assertEqual(report["record"], "VANT::ImageData")
                self.assertTrue(report["root"].startswith(root), report["root"])
                self.assertEqual(report["other imported"], other_imported)
                self.assertTrue(report["same object"], "the module replaced the ROOT imported before it")

    def test_ev_view_serves_its_page_and_every_file_the_page_loads(self):
        command = hidden([os.path.join(self.prefix, "bin", "ev-view"), self.reference], self.work,
                         {"PATH": NODE_PATH})
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as server:
            try:
                line = server.stdout.readline()
                address = re.search(r"on (http://127\.0\.0\.1:\d+/)", line)
                self.assertIsNotNone(address, line + server.stderr.read() if server.poll() is not None else line)
                self.check_page(address.group(1))
            finally:
                server.terminate()
                server.wait(timeout=30)

    def check_page(self, address):
        page_dir = os.path.join(BUILD_DIR, "share", PACKAGE, "viewer")

        def fetch(path):
            with urllib.request.urlopen(address + path, timeout=30) as response:
                return response.read()

        def built(name):
            with open(os.path.join(page_dir, name), "rb") as f:
                return f.read()

        index = fetch("")
        self.assertEqual(index, built("index.html"))
        loaded = re.findall(rb'(?:src|href)="([^":]+)"', index)
        self.assertEqual(sorted(loaded), [b"viewer.css", b"viewer.js"])
        for name in loaded:
            self.assertEqual(fetch(name.decode()), built(name.decode()), name)
        listed = sorted(entry["name"] for entry in json.loads(fetch("api/files")))
        self.assertEqual(listed, sorted(os.listdir(self.reference)))
        for name in listed[:3] + listed[-2:]:
            with open(os.path.join(self.reference, name), "rb") as f:
                self.assertEqual(fetch("files/" + name), f.read(), name)

    def test_ev_view_static_writes_the_page_the_build_tree_writes(self):
        events = os.path.join(self.top, "events")
        shutil.copytree(self.reference, events)
        page = os.path.join(self.top, "installed.html")
        run = self.run_hidden([os.path.join(self.prefix, "bin", "ev-view"), "--static", events, "-o", page],
                              {"PATH": NODE_PATH})
        self.assertEqual(run.returncode, 0, run.stderr)
        expected = os.path.join(self.top, "built.html")
        subprocess.run([os.path.join(BUILD_DIR, "bin", "ev-view"), "--static", events, "-o", expected],
                       check=True, capture_output=True, timeout=120)
        with open(page, "rb") as installed, open(expected, "rb") as built:
            self.assertEqual(installed.read(), built.read())


if __name__ == "__main__":
    main()
