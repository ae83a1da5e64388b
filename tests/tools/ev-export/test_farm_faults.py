"""What a batch farm does to a run: it kills it, fills its disk, gives it more workers than it can use.
Nothing is left behind, what was finished is kept, and the run says what happened in a line or two."""

import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

from evexport_support import (FolderTest, binary, clean_environment, cores, jobs_warning, listing, reaped, run,
                              wait_until)
from test_parallel_runs import ParallelTest, children, contents, counts

REMOVED = re.compile(r"^ev-export: removed out/(\.ev-export-\w+), the working folder of a run that was killed "
                     r"\(\d+\.\d MB\)$", re.M)


def hidden(folder):
    return [name for name in listing(folder) if name.startswith(".ev-export-")]


class StaleFolderTest(ParallelTest):

    def start(self, *args):
        return subprocess.Popen([binary()] + list(args), cwd=self.dir, env=clean_environment(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_a_run_removes_the_folders_of_killed_runs_and_leaves_those_of_live_ones(self):
        spills = self.generated("spills.jsonl", 6, 3)
        with open(spills) as f:
            spill_lines = f.read().splitlines(keepends=True)
        out = self.path("out")
        os.makedirs(out)
        self.write("out/.ev-export-notes", "a file of that name is no run's folder\n")

        live = self.start("--dest", "out", "-")  # waits for its input, its folder held
        with reaped(live):
            wait_until(lambda: len(hidden(out)) == 2)
            (alive,) = set(hidden(out)) - {".ev-export-notes"}
            killed = self.start("--dest", "out", "-")
            with reaped(killed):
                killed.stdin.write("".join(spill_lines[:3]))
                killed.stdin.flush()
                wait_until(lambda: any(n.endswith(".heprep") for n in listing(out)))
                killed.kill()  # as the out-of-memory killer or a lost node does: no clean-up
                killed.communicate()
            (dead,) = set(hidden(out)) - {".ev-export-notes", alive}

            result = run(["--dest", "out", spills], cwd=self.dir)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(REMOVED.findall(result.stderr), [dead], result.stderr)
            self.assertEqual(hidden(out), sorted([".ev-export-notes", alive]))
            stdout, stderr = live.communicate("", timeout=60)
            self.assertEqual(live.returncode, 0, stderr)
            self.assertEqual(REMOVED.findall(stderr), [])
        self.assertEqual(hidden(out), [".ev-export-notes"])
        # Later runs find nothing to remove.
        self.assertEqual(REMOVED.findall(run(["--dest", "out", spills], cwd=self.dir).stderr), [])

    def test_runs_starting_together_into_one_folder_leave_each_other_alone(self):
        # As the shards of an array job do: each one's sweep meets the others' folders as they are made.
        spills = self.generated("spills.jsonl", 4, 1)
        for attempt in range(10):
            runs = [self.start("--quiet", "--shard", "%d/16" % i, "--dest", "shared", spills) for i in range(16)]
            for shard in runs:
                with reaped(shard):
                    stdout, stderr = shard.communicate("", timeout=120)
                self.assertEqual((shard.returncode, REMOVED.findall(stderr)), (0, []), stderr)
        self.assertEqual(hidden(self.path("shared")), [])


class WorkerDescriptorsTest(ParallelTest):

    def test_a_worker_holds_none_of_the_commands_descriptors(self):
        # Else a lock the command holds when it starts a worker (its run folder's, an archive commit's on
        # another thread) would stay held as long as the worker lives.
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "2", "--format", "heprep,heprep.zip",
                                    "--dest", "out", "-"], cwd=self.dir, env=clean_environment(),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(process):
            wait_until(lambda: len(children(process.pid)) == 2)
            out = os.path.realpath(self.path("out"))

            def targets(pid):
                found = []
                for fd in os.listdir("/proc/%d/fd" % pid):
                    try:
                        found.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
                    except OSError:
                        pass
                return found
            self.assertTrue(any(t.startswith(out + os.sep) for t in targets(process.pid)), "the command's lock")
            for worker in children(process.pid):
                held = targets(worker)
                self.assertEqual([t for t in held if t.startswith(out)], [], held)
                self.assertEqual(len([t for t in held if t.startswith("socket:")]), 1, held)
            process.communicate("", timeout=60)
        self.assertEqual(process.returncode, 0)


class PublishedAsFinishedTest(ParallelTest):

    def test_finished_spills_wait_hidden_for_a_slower_one_a_spill_or_two_at_most(self):
        # A long first spill, then many short ones: these finish first and are published after it, in
        # input order; meanwhile no more are handed out than the workers hold, with two besides.
        def spill(number, events):
            return json.dumps({"daq_event_type": "physics_event", "run_number": 7, "spill_number": number,
                               "recon_events": [{}] * events}) + "\n"
        spills = self.write("spills.jsonl", spill(1, 1500) + "".join(spill(n, 2) for n in range(2, 40)))
        jobs = 4
        holds = 2 * jobs  # each worker: the spill it exports and one waiting
        process = subprocess.Popen([binary(), "--quiet", "--jobs", str(jobs), "--dest", "out", spills], cwd=self.dir,
                                   env=clean_environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        staged = []
        with reaped(process):
            first = os.path.join(self.path("out"), ".ev-export-*", "spill-0")
            wait_until(lambda: len(glob.glob(os.path.join(first, "*"))) >= 20)
            while not os.path.exists(os.path.join(self.path("out"), "DROVEvent_7_1_0.heprep")):
                staged.append(len(glob.glob(os.path.join(self.path("out"), ".ev-export-*", "spill-*"))))
                if process.poll() is not None:
                    break
                time.sleep(0.01)
            stdout, stderr = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(counts(stdout), (39, 0, 39, 0, 1500 + 2 * 38))
        self.assertTrue(staged, "the first spill was published before it was watched")
        self.assertLessEqual(max(staged), holds + 2, staged)


class BoundedWorkersTest(ParallelTest):

    def test_more_jobs_than_make_sense_are_capped_with_a_warning(self):
        spills = self.generated("spills.jsonl", 12, 2)  # 14 spill lines: the start and end of the run besides
        plain = run(["--dest", "plain", spills], cwd=self.dir)

        cases = [("far more than the lines", ["--jobs", "100000"], jobs_warning(100000, 14)),
                 ("a shard's lines", ["--jobs", "9", "--shard", "1/5"], jobs_warning(9, 3)),
                 ("one more than the lines", ["--jobs", "15"], jobs_warning(15, 14)),
                 ("as many as the lines", ["--jobs", "14"], jobs_warning(14, 14)),
                 ("one a core", ["--jobs", "0"], None)]
        self.assertIsNotNone(cases[0][2])
        for name, args, warning in cases:
            with self.subTest(name):
                result = run(["--quiet", "--dest", "out"] + args + [spills], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.splitlines(), [warning] if warning else [])
                if "--shard" not in args:
                    self.assertEqual(contents(self.path("out")), contents(self.path("plain")))

        # Standard input cannot be counted beforehand: the cores bound the workers.
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "100000", "--dest", "piped", "-"], cwd=self.dir,
                                   env=clean_environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        with reaped(process):
            wait_until(lambda: len(children(process.pid)) >= 2 * cores())
            self.assertEqual(len(children(process.pid)), 2 * cores())
            with open(spills) as f:
                stdout, stderr = process.communicate(f.read(), timeout=120)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stderr.splitlines(), [jobs_warning(100000, 100000)])
        self.assertEqual(contents(self.path("piped")), contents(self.path("plain")))


# Runs the command on a small tmpfs over the given folder, in a mount namespace of its own so that no
# mount outlives the test, then copies what it left out of the tmpfs before the namespace goes.
ON_SMALL_DISK = r"""
set -e
disk=$1; size=$2; keep=$3; shift 3
mount -t tmpfs -o size="$size" ev-small-disk "$disk"
cd "$disk"
status=0
"$@" || status=$?
cp -a "$disk/." "$keep"
exit $status
"""


class FullDiskTest(ParallelTest):

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and unshare: the full disk is a small tmpfs in a mount namespace")

    def on_small_disk(self, size, args):
        disk, keep = self.path("disk"), self.path("kept-%d" % len(os.listdir(self.dir)))
        os.makedirs(disk, exist_ok=True)
        os.makedirs(keep)
        result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", ON_SMALL_DISK,
                                 "on-small-disk", disk, size, keep, binary()] + args,
                                env=clean_environment(), capture_output=True, text=True, timeout=300)
        return result, os.path.join(keep, "out")

    def test_a_full_disk_ends_the_run_at_once_with_one_message(self):
        spills = self.generated("spills.jsonl", 60, 5)  # 30 MB of output
        every = "heprep,heprep.gz,heprep.zip,phoenix"
        cases = [("one process, quiet", "3m", ["-q"]),
                 ("one process, with the library's lines", "3m", ["-v"]),
                 ("four workers, quiet", "8m", ["-q", "--jobs", "4"]),
                 ("every form, two workers", "8m", ["--jobs", "2", "--format", every]),
                 # Only the deflated entries stay, a tenth of the plain files: a disk that fills well before
                 # the 50th spill however many spills are in the making when it does.
                 ("the archive alone", "2m", ["-q", "--format", "heprep.zip"])]
        stop = ("ev-export: cannot write into out/: No space left on device; the run stops: the spills in hand fail "
                "and no more are read")
        for name, size, args in cases:
            with self.subTest(name):
                result, out = self.on_small_disk(size, args + ["--dest", "out", spills])
                self.assertEqual(result.returncode, 1, result.stderr)
                told = [line for line in result.stderr.splitlines() if not line.startswith("Exporting spill no: ")]
                self.assertEqual(told, [stop])
                read, failed, exported, skipped, written = counts(result.stdout)
                self.assertLess(read, 50, "spills were started after the disk was full")
                self.assertGreater(failed, 0)
                # Standard output: the summary, and with -v the library's line of each event attempted.
                stdout = result.stdout.splitlines()
                if "-v" not in args:
                    self.assertEqual(len(stdout), 1, result.stdout)
                else:
                    self.assertTrue(all(l.startswith("EVExporter: processing spill ") for l in stdout[:-1]))
                    self.assertLessEqual(len(stdout), 1 + 5 * (read - skipped))

                # Nothing left behind, every file there complete, every event counted in every form (a
                # spill that fails may leave some of its events in some forms: they count as not written).
                names = listing(out)
                self.assertEqual([n for n in names if n.startswith(".")], [])
                chosen = args[args.index("--format") + 1].split(",") if "--format" in args else ["heprep"]
                held = {}
                for form, suffix, read_form in (("heprep", ".heprep", ET.parse), ("heprep.gz", ".heprep.gz",
                                                                                   lambda p: gzip.open(p).read())):
                    files = [n for n in names if n.endswith(suffix)]
                    for file_name in files:
                        read_form(os.path.join(out, file_name))
                    held[form] = len(files)
                archive = os.path.join(out, "DROVEvents_1862.heprep.zip")
                if os.path.exists(archive):
                    with zipfile.ZipFile(archive) as entries:
                        self.assertIsNone(entries.testzip())
                        held["heprep.zip"] = len(entries.namelist())
                phoenix = os.path.join(out, "DROVEvents_1862.json")
                if os.path.exists(phoenix):
                    with open(phoenix) as f:
                        held["phoenix"] = len(json.load(f))
                for form in chosen:
                    self.assertGreaterEqual(held.get(form, 0), written, form)
                self.assertGreater(written, 0, "the disk was full before the first spill: a weak case")

if __name__ == "__main__":
    unittest.main()
