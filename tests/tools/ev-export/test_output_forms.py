"""ev-export --format: the gzip copies, the run's zip archive and the run's Phoenix file, each
holding exactly what the plain files of the same run hold."""

import glob
import gzip
import json
import os
import re
import signal
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zipfile

from evexport_support import (RUN, SAMPLE, FolderTest, binary, clean_environment, event, lines, listing, reaped, run,
                              wait_until)
from test_parallel_runs import TIME, ParallelTest, children, contents, counts, started_at

EVERY_FORM = "heprep,heprep.gz,heprep.zip,phoenix"
HEPREP = "{http://www.freehep.org/HepRep}"
HELICES = ("TKUHelicalTrackTest", "TKDHelicalTrackTest")
EVENT_NAME = re.compile(r"^DROVEvent_(\d+)_(\d+)_(\d+)\.heprep$")


def numbers(name):
    """(run, spill, event) of a plain event file name."""
    return tuple(int(n) for n in EVENT_NAME.match(name).groups())


def plain_files(folder):
    return sorted((n for n in listing(folder) if EVENT_NAME.match(n)), key=numbers)


def helix_rich_spill(number, run_number=RUN):
    """A spill whose helices start further and further below the trackers: from a few samples up
    to the sampler's cap."""
    return {"daq_event_type": "physics_event", "run_number": run_number, "spill_number": number,
            "recon_events": [event(helix_z=z) for z in (13000.0, 0.0, -1500.0, -9000.0, -40000.0)]}


def heprep_helix_points(path):
    """The points of both helical tracks of a HepRep file, as the file prints them, as numbers."""
    points = {}
    for node in ET.parse(path).getroot().iter(HEPREP + "type"):
        if node.get("name") in HELICES:
            points[node.get("name")] = [tuple(float(p.get(a)) for a in "xyz") for p in node.iter(HEPREP + "point")]
    return points


def phoenix_helix_points(phoenix_event):
    return {name: [tuple(p) for track in phoenix_event["Tracks"][name] for p in track["pos"]] for name in HELICES}


def load_phoenix(path):
    """The Phoenix file as plain JSON: no NaN or Infinity words."""
    def refuse(word):
        raise ValueError("not plain JSON: " + word)
    with open(path, encoding="utf-8") as f:
        return json.load(f, parse_constant=refuse)


def archive_entries(path):
    """(name, CRC, method, compressed size, content) of every entry, in order; every CRC checked."""
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            raise AssertionError("a bad entry in " + path)
        return [(i.filename, i.CRC, i.compress_type, i.compress_size, archive.read(i)) for i in archive.infolist()]


class FormsTestCase(FolderTest):

    def assert_forms_hold_the_plain_files(self, folder, plain, run_number, forms=EVERY_FORM):
        """Every one of the forms in folder holds the events of the plain files in the folder plain, as
        they are."""
        forms = forms.split(",")
        names = plain_files(plain)
        self.assertTrue(names)
        for name in names:
            with open(os.path.join(plain, name), "rb") as f:
                expected = f.read()
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), expected, name)
            if "heprep.gz" in forms:
                with gzip.open(os.path.join(folder, name + ".gz")) as f:
                    self.assertEqual(f.read(), expected, name + ".gz")

        if "heprep.zip" in forms:
            archive = os.path.join(folder, "DROVEvents_%d.heprep.zip" % run_number)
            entries = archive_entries(archive)
            self.assertEqual([e[0] for e in entries], names)  # in the order exported: event 10 after event 9
            for name, _, method, _, content in entries:
                self.assertEqual(method, zipfile.ZIP_DEFLATED, name)
                with open(os.path.join(plain, name), "rb") as f:
                    self.assertEqual(content, f.read(), name)
            listed = subprocess.run(["unzip", "-l", archive], capture_output=True, text=True)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assertIn(" %d files" % len(names), listed.stdout)

        phoenix = load_phoenix(os.path.join(folder, "DROVEvents_%d.json" % run_number))
        self.assertEqual(len(phoenix), len(names))
        for name in names:
            run_number, spill, event_number = numbers(name)
            key = "run %d spill %d event %d" % (run_number, spill, event_number)
            self.assertIn(key, phoenix)
            value = phoenix[key]
            self.assertEqual((value["run number"], value["spill number"], value["event number"]),
                             (run_number, spill, event_number))
            # The numbers as each file prints them: equal to the last digit.
            self.assertEqual(phoenix_helix_points(value), heprep_helix_points(os.path.join(plain, name)), key)
        return names


class FormsTest(FormsTestCase):

    def test_every_form_holds_exactly_the_plain_files_of_the_same_run(self):
        helix_rich = self.write("helix-rich.jsonl", lines(helix_rich_spill(3), helix_rich_spill(12)))
        cases = [("the bundled sample", SAMPLE, 1862, (12, 0, 10, 50)),
                 ("helix-rich spills", helix_rich, RUN, (2, 0, 2, 10))]
        for name, spills, run_number, expected in cases:
            with self.subTest(name):
                plain = self.path("plain-" + str(run_number))
                forms = self.path("forms-" + str(run_number))
                default = run(["--verbose", "--dest", plain, spills], cwd=self.dir)
                every = run(["--verbose", "--format", EVERY_FORM, "--dest", forms, spills], cwd=self.dir)
                for result in (default, every):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    read, failed, exported, _, written = counts(result.stdout)
                    self.assertEqual((read, failed, exported, written), expected)
                self.assertEqual(every.stderr, default.stderr)
                names = self.assert_forms_hold_the_plain_files(forms, plain, run_number)
                # Nothing else: no folder of the run's own, no temporary file.
                self.assertEqual(listing(forms), sorted(names + [n + ".gz" for n in names] + [
                    "DROVEvents_%d.heprep.zip" % run_number, "DROVEvents_%d.json" % run_number]))
        # The helix-rich spills hold helices of thousands of samples.
        phoenix = load_phoenix(self.path("forms-%d" % RUN, "DROVEvents_%d.json" % RUN))
        self.assertGreater(max(len(p) for e in phoenix.values() for p in phoenix_helix_points(e).values()), 2500)

    def test_each_form_alone_writes_only_its_own_files(self):
        names = ["DROVEvent_1862_%d_%d.heprep" % (s, e) for s in range(1, 11) for e in range(5)]
        cases = [
            ("the default", [], sorted(names)),
            ("heprep", ["--format", "heprep"], sorted(names)),
            ("heprep.gz", ["--format", "heprep.gz"], sorted(n + ".gz" for n in names)),
            ("heprep.zip", ["--format", "heprep.zip"], ["DROVEvents_1862.heprep.zip"]),
            ("phoenix", ["--format", "phoenix"], ["DROVEvents_1862.json"]),
            ("phoenix and heprep.zip, in any order", ["--format=phoenix,heprep.zip"],
             ["DROVEvents_1862.heprep.zip", "DROVEvents_1862.json"]),
        ]
        for name, args, files in cases:
            with self.subTest(name):
                dest = self.path("out-" + name.split()[0])
                result = run(["--quiet", "--dest", dest] + args + [SAMPLE], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(counts(result.stdout), (12, 0, 10, 2, 50))
                self.assertEqual(listing(dest), files)
        # The plain files are those of the default run, byte for byte.
        self.assertEqual(contents(self.path("out-heprep")), contents(self.path("out-the")))

    def test_a_rerun_replaces_its_own_events_and_keeps_the_others(self):
        first = self.write("first.jsonl", lines(helix_rich_spill(1), helix_rich_spill(2)))
        changed = helix_rich_spill(2)
        changed["recon_events"] = changed["recon_events"][:3]
        changed["recon_events"][0] = event(helix_z=-2500.0)
        second = self.write("second.jsonl", lines(changed, helix_rich_spill(3)))
        before = {}
        for spills in (first, second):
            result = run(["--quiet", "--format", EVERY_FORM, "--dest", "out", spills], cwd=self.dir)
            self.assertEqual(result.returncode, 0, result.stderr)
            before = before or contents(self.path("out"))
        # Spill 2 of the second run took the place of the first run's events 0 to 2 (0 changed); 3 and 4 stay.
        after = contents(self.path("out"))
        changed = [n for n in plain_files(self.path("out")) if n in before and before[n] != after[n]]
        self.assertEqual(changed, ["DROVEvent_%d_2_0.heprep" % RUN])
        names = self.assert_forms_hold_the_plain_files(self.path("out"), self.path("out"), RUN)
        self.assertEqual(names, ["DROVEvent_%d_%d_%d.heprep" % (RUN, s, e) for s in (1, 2, 3) for e in range(5)])

    def test_a_form_that_cannot_be_written_fails_its_spills_and_counts_no_event(self):
        spills = self.write("spills.jsonl", lines(helix_rich_spill(1), helix_rich_spill(2)))
        cases = [("heprep.zip", "DROVEvents_%d.heprep.zip" % RUN, "is not a zip archive of deflated HepRep files"),
                 ("phoenix", "DROVEvents_%d.json" % RUN, "is not a Phoenix file of one event a line")]
        for form, taken, message in cases:
            with self.subTest(form):
                dest = self.path("out-" + form)
                self.write(os.path.join(dest, taken), "someone else's notes\n")
                result = run(["--quiet", "--format", "heprep," + form, "--dest", dest, spills], cwd=self.dir)
                self.assertEqual(result.returncode, 1)
                # Told once for each spill, not for each event.
                told = [line for line in result.stderr.splitlines() if message in line]
                self.assertEqual([line.split(": ")[0] for line in told], [spills + ":1", spills + ":2"])
                self.assertEqual(counts(result.stdout), (2, 2, 0, 0, 0))
                with open(os.path.join(dest, taken)) as f:
                    self.assertEqual(f.read(), "someone else's notes\n")
                self.assertEqual(len(plain_files(dest)), 10)

    def test_shares_that_cannot_be_put_in_place_fail_the_run_and_wait_for_the_next(self):
        dest = self.path("out")
        spills = lines(helix_rich_spill(1), helix_rich_spill(2))
        process = subprocess.Popen([binary(), "--quiet", "--format", "heprep,heprep.zip", "--dest", dest, "-"],
                                   cwd=self.dir, env=clean_environment(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(process):
            process.stdin.write(spills)
            process.stdin.flush()
            wait_until(lambda: len(plain_files(dest)) == 10)
            # The run's share holds the events; the archive cannot be put in place at the end.
            os.makedirs(os.path.join(dest, "DROVEvents_%d.heprep.zip" % RUN))
            stdout, stderr = process.communicate("", timeout=60)
        self.assertEqual(process.returncode, 1)
        self.assertRegex(stderr, r"(?m)^ev-export: .*DROVEvents_%d\.heprep\.zip.*; its events wait in "
                                 r".*out/\.ev-export\.parts for the next run into the folder$" % RUN)
        self.assertEqual(counts(stdout), (2, 0, 2, 0, 10))
        # Out of the way, the next run into the folder puts them in: here one of the plain files alone.
        os.rmdir(os.path.join(dest, "DROVEvents_%d.heprep.zip" % RUN))
        again = run(["--quiet", "--dest", dest, self.write("none.jsonl", lines(helix_rich_spill(3)))], cwd=self.dir)
        self.assertEqual(again.returncode, 0, again.stderr)
        with zipfile.ZipFile(os.path.join(dest, "DROVEvents_%d.heprep.zip" % RUN)) as archive:
            self.assertEqual(len(archive.namelist()), 10)
        self.assertFalse(os.path.exists(os.path.join(dest, ".ev-export.parts")))

    def test_bad_format_choices_are_usage_errors(self):
        spills = self.write("spills.jsonl", lines(helix_rich_spill(1)))
        cases = [
            (["--format", "xml"], "--format: unknown form 'xml' (the forms are heprep, heprep.gz, heprep.zip, "
                                  "phoenix and svg)"),
            (["--format", "heprep,HEPREP.GZ"], "unknown form 'HEPREP.GZ'"),
            (["--format", ","], "--format needs forms separated by commas, from heprep, heprep.gz, heprep.zip, "
                                "phoenix and svg, not ','"),
            (["--format", "heprep,"], "--format needs forms separated by commas"),
            (["--format", "heprep,,phoenix"], "--format needs forms separated by commas"),
            (["--format="], "--format needs a value"),
            (["--format"], "--format needs a value"),
            (["--format", "phoenix,heprep.zip,phoenix"], "--format names the form phoenix twice"),
            (["--format", "heprep.gz", "--spill", "1", "--event", "0"],
             "--format with --spill takes only heprep: one event is written as its plain .heprep file"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                result = run(["--dest", self.path("out")] + [spills] + args, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn("Try 'ev-export --help'", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(self.path("out")))
        # The default spelled out goes with one event.
        one = run(["--dest", self.path("one"), "--format", "heprep", "--spill", "1", "--event", "0", spills],
                  cwd=self.dir)
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertEqual(listing(self.path("one")), ["DROVEvent_%d_1_0.heprep" % RUN])


    def test_help_tells_the_forms_and_how_events_are_counted(self):
        result = run(["--help"], cwd=self.dir)
        self.assertEqual(result.returncode, 0)
        for text in ("--format F", "heprep.gz", "DROVEvents_<run>.heprep.zip", "DROVEvents_<run>.json",
                     "an event counts as written once every form chosen holds it",
                     "ev-export --format heprep.zip,phoenix"):
            self.assertIn(text, " ".join(result.stdout.split()))


class FormsOverWorkersTest(ParallelTest, FormsTestCase):

    def test_workers_write_every_form_as_one_process_does(self):
        spills = self.mixed_input()
        # With the library's own lines, so that their order, spill by spill, is compared too.
        plain = run(["--verbose", "--dest", "plain", spills], cwd=self.dir)
        results = {jobs: run(["--verbose", "--jobs", jobs, "--format", EVERY_FORM, "--dest", "jobs-" + jobs, spills],
                             cwd=self.dir)
                   for jobs in ("1", "4")}
        for jobs, result in results.items():
            with self.subTest(jobs=jobs):
                # The faulty lines fail as without the forms, and nothing more is said.
                self.assertEqual(result.returncode, plain.returncode)
                self.assertEqual(counts(result.stdout), counts(plain.stdout))
                self.assertEqual(TIME.sub("", result.stdout).replace("jobs-%s/" % jobs, "plain/"),
                                 TIME.sub("", plain.stdout))
                self.assertEqual(result.stderr, plain.stderr)
        one, four = self.path("jobs-1"), self.path("jobs-4")
        self.assertEqual(listing(four), listing(one))
        for name in listing(one):
            # The archive too, byte for byte: its entries carry one fixed time.
            with open(os.path.join(one, name), "rb") as a, open(os.path.join(four, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        self.assert_forms_hold_the_plain_files(one, self.path("plain"), 1862)

    def test_one_job_makes_every_form_in_the_command_itself(self):
        # One job is one core: no worker process, and no second thread, to pay for.
        spill_lines = [json.dumps({"daq_event_type": "physics_event", "run_number": RUN, "spill_number": n,
                                   "recon_events": [{}] * 20}) + "\n" for n in (1, 2)]
        dest = self.path("out")
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "1", "--format", EVERY_FORM + ",svg", "--dest", dest,
                                    "-"], cwd=self.dir, env=clean_environment(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(process):
            process.stdin.write(spill_lines[0])
            process.stdin.flush()
            # The first spill's forms are published while the command waits for the next line.
            wait_until(lambda: len(glob.glob(os.path.join(dest, "*.svg"))) == 20)
            self.assertEqual(children(process.pid), [])
            self.assertEqual(len(glob.glob(os.path.join(dest, "*.heprep.gz"))), 20)
            stdout, stderr = process.communicate(spill_lines[1], timeout=120)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(counts(stdout), (2, 0, 2, 0, 40))
        self.assert_forms_hold_the_plain_files(dest, dest, RUN)


class FormsOverShardsTest(ParallelTest, FormsTestCase):

    def test_shards_started_together_into_one_folder_keep_every_event(self):
        spills = self.generated("spills.jsonl", 40, 10)
        forms = ["--quiet", "--format", "heprep.zip,phoenix"]
        whole = run(forms + ["--dest", "whole", spills], cwd=self.dir)
        self.assertEqual(whole.returncode, 0, whole.stderr)
        shards = [subprocess.Popen([binary()] + forms + ["--shard", "%d/2" % i, "--dest", "shared", spills],
                                   cwd=self.dir, env=clean_environment(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True) for i in range(2)]
        totals = [0] * 5
        for shard in shards:
            with reaped(shard):
                stdout, stderr = shard.communicate(timeout=120)
            self.assertEqual(shard.returncode, 0, stderr)
            totals = [t + n for t, n in zip(totals, counts(stdout))]
        self.assertEqual(tuple(totals), counts(whole.stdout))
        self.assertEqual(totals[4], 400)
        shared, alone = self.path("shared"), self.path("whole")
        self.assertEqual(listing(shared), ["DROVEvents_1862.heprep.zip", "DROVEvents_1862.json"])
        self.assertEqual(listing(shared), listing(alone))
        by_name = {path: {e[0]: e for e in archive_entries(os.path.join(path, "DROVEvents_1862.heprep.zip"))}
                   for path in (shared, alone)}
        phoenix = {path: load_phoenix(os.path.join(path, "DROVEvents_1862.json")) for path in (shared, alone)}
        for form in (by_name, phoenix):
            self.assertEqual(len(form[alone]), 400)
            self.assertEqual(sorted(form[shared]), sorted(form[alone]))  # the names first: a short message
            self.assertTrue(form[shared] == form[alone])
        # However the shards' commits interleaved, the archive is the plain run's, byte for byte.
        with open(os.path.join(shared, "DROVEvents_1862.heprep.zip"), "rb") as a, \
                open(os.path.join(alone, "DROVEvents_1862.heprep.zip"), "rb") as b:
            self.assertTrue(a.read() == b.read(), "the shards' archive differs from the plain run's")


class FormsWorkerDeathTest(ParallelTest, FormsTestCase):

    def test_a_worker_that_dies_fails_only_the_spill_it_was_exporting(self):
        # Many events a spill, each small: a spill takes long to export and its line little to read.
        spill_lines = [json.dumps({"daq_event_type": "physics_event", "run_number": RUN, "spill_number": n,
                                   "recon_events": [{}] * 1000}) + "\n" for n in (1, 2, 3, 4)]
        dest = self.path("out")
        # Two jobs: with one, the command makes the forms itself and starts no worker.
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "2", "--format", "heprep,phoenix", "--dest", dest,
                                    "-"], cwd=self.dir, env=clean_environment(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(process):
            # One spill in the making, the next two handed over with it as soon as their lines are read.
            process.stdin.write("".join(spill_lines[:3]))
            process.stdin.flush()
            wait_until(lambda: len(glob.glob(os.path.join(dest, ".ev-export-*", "spill-0", "DROVEvent_*"))) >= 50)
            # The first worker started took the first spill.
            worker = min(children(process.pid), key=started_at)
            os.kill(worker, signal.SIGKILL)
            stdout, stderr = process.communicate(spill_lines[3], timeout=120)
        self.assertEqual(process.returncode, 1)
        lost = re.findall(r"^<stdin>:(\d+): the worker exporting it was killed by signal 9 .*; "
                          r"the files of this spill are not kept$", stderr, re.M)
        self.assertEqual(lost, ["1"], stderr)
        # What it held but had not started goes to another worker, with the last spill.
        self.assertEqual(counts(stdout), (4, 1, 3, 0, 3000))
        names = self.assert_forms_hold_the_plain_files(dest, dest, RUN, "heprep,phoenix")
        self.assertEqual(names, ["DROVEvent_%d_%d_%d.heprep" % (RUN, s, e) for s in (2, 3, 4) for e in range(1000)])
        self.assertEqual(len(listing(dest)), 3001)


class FormsInterruptTest(ParallelTest, FormsTestCase):

    def test_ctrl_c_leaves_every_form_valid_holding_only_complete_events(self):
        spills = self.generated("spills.jsonl", 200, 10)
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                dest = self.path("out-" + jobs)
                process = subprocess.Popen(
                    [binary(), "--quiet", "--jobs", jobs, "--format", EVERY_FORM, "--dest", dest, spills],
                    cwd=self.dir, env=clean_environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                    start_new_session=True)
                with reaped(process):
                    wait_until(lambda: len(plain_files(dest)) >= 100)
                    os.killpg(process.pid, signal.SIGINT)  # as Ctrl-C does: the command and its workers
                    stdout, stderr = process.communicate(timeout=120)
                written = self.assert_stopped_after_whole_spills(process, stdout, stderr)
                names = self.assert_forms_hold_the_plain_files(dest, dest, 1862)
                self.assertEqual(written, len(names))  # in every form
                self.assertEqual(len(listing(dest)), 2 * written + 2)  # nothing of the run's own is left


if __name__ == "__main__":
    unittest.main()
