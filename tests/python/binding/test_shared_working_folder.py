"""Exports that share a working folder take turns with its data file: two
host processes, two threads of one process (with a reducer each, and sharing
one), and a thread that waits for the folder without holding the interpreter
lock."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE = os.environ.get("EV_SOURCE_DIR", "")
BUNDLED = os.path.join(SOURCE, "src", "utilities", "event-viewer")
GENERATOR = os.path.join(SOURCE, "tools", "sample-generator", "generate_sample.py")
HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shared_folder_host.py")
SPILLS, EVENTS = 10, 50  # the run in which two hosts were seen to break most of their files


class SharedWorkingFolderTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.work = self.make("work")  # the working folder every host shares

    def make(self, *parts):
        path = os.path.join(self.folder, *parts)
        os.makedirs(path)
        return path

    def spills(self, run, spills=SPILLS, events=EVENTS):
        path = os.path.join(self.folder, "run-%d.jsonl" % run)
        subprocess.run([sys.executable, GENERATOR, "--spills", str(spills), "--events", str(events),
                        "--run", str(run), "-o", path], check=True)
        return path

    def start(self, dest, *args):
        env = dict(os.environ, EV_DEST_DIR=dest, EV_GEOM_HOME=BUNDLED,
                   EV_DETGEOM_FILE=os.path.join(BUNDLED, "DetectorGeometry.heprep"))
        return subprocess.Popen([sys.executable, HOST] + list(args), cwd=self.work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def finish(self, host):
        try:
            out, _ = host.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            host.kill()
            host.communicate()
            self.fail("the host process hung")
        self.assertEqual(host.returncode, 0)
        outcome = json.loads(out.splitlines()[-1])  # after the exporter's progress lines
        self.assertEqual(outcome["errors"], [])
        return outcome

    def files(self, dest):
        contents = {}
        for name in sorted(os.listdir(dest)):
            with open(os.path.join(dest, name), "rb") as f:
                contents[name] = f.read()
        return contents

    def assert_same_complete_files(self, dest, reference):
        files = self.files(dest)
        self.assertEqual(sorted(files), sorted(reference))
        malformed = []
        for name, content in files.items():
            try:
                ET.fromstring(content)
            except ET.ParseError as error:
                malformed.append("%s: %s" % (name, error))
        self.assertEqual(malformed, [], "%d of %d files are not well-formed" % (len(malformed), len(files)))
        differing = [name for name in files if files[name] != reference[name]]
        self.assertEqual(differing, [], "files that differ from an export alone")
        self.assertEqual(os.listdir(self.work), [], "the data file is removed")

    def reference(self, *spill_files):
        """The files that the spill files give when exported alone, one after another."""
        dest = self.make("alone")
        for path in spill_files:
            self.finish(self.start(dest, "export", path))
        return self.files(dest)

    def test_two_host_processes_in_one_folder_write_complete_files(self):
        spills = self.spills(1862)
        reference = self.reference(spills)
        self.assertEqual(len(reference), SPILLS * EVENTS)
        dests = [self.make("dest-a"), self.make("dest-b")]
        hosts = [self.start(dest, "export", spills) for dest in dests]
        for host in hosts:
            self.finish(host)
        for dest in dests:
            with self.subTest(dest=os.path.basename(dest)):
                self.assert_same_complete_files(dest, reference)

    def test_two_threads_in_one_folder_write_complete_files(self):
        runs = [self.spills(1, 5, 40), self.spills(2, 5, 40)]
        reference = self.reference(*runs)
        self.assertEqual(len(reference), 2 * 5 * 40)
        # Each thread with a reducer of its own, then both sharing one (its calls take turns).
        for command in ("export", "export-shared"):
            with self.subTest(command):
                dest = self.make(command)
                self.finish(self.start(dest, command, *runs))
                self.assert_same_complete_files(dest, reference)

    def test_a_thread_waiting_for_the_folder_lets_the_others_run(self):
        spills = self.spills(7, 1, 5)
        reference = self.reference(spills)
        dest = self.make("dest")
        outcome = self.finish(self.start(dest, "wait-for-lock", spills))
        self.assertTrue(outcome["waited"], "the export did not wait for the folder")
        self.assert_same_complete_files(dest, reference)


if __name__ == "__main__":
    unittest.main()
