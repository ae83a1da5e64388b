"""What a batch farm does to a run: it kills it, fills its disk, gives it more workers than it can use.
Nothing is left behind, what was finished is kept, and the run says what happened in a line or two."""

import os
import re
import signal
import subprocess
import unittest

from evexport_support import FolderTest, binary, clean_environment, listing, reaped, run, wait_until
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


class BoundedWorkersTest(ParallelTest):

    def test_more_jobs_than_make_sense_are_capped_with_a_warning(self):
        spills = self.generated("spills.jsonl", 12, 2)  # 14 spill lines: the start and end of the run besides
        cores = len(os.sched_getaffinity(0))
        plain = run(["--dest", "plain", spills], cwd=self.dir)

        def warned(jobs, lines):
            """The warning for --jobs over spill lines on this machine's cores; None when not cut."""
            if jobs <= min(lines, 2 * cores):
                return None
            if lines <= 2 * cores:
                return ("ev-export: warning: --jobs %d is more than the %d spill lines to export, so %d workers are "
                        "started" % (jobs, lines, lines))
            return ("ev-export: warning: --jobs %d is far more than the %d cores this process may run on, so %d "
                    "workers are started, twice the cores" % (jobs, cores, 2 * cores))

        cases = [("far more than the lines", ["--jobs", "100000"], warned(100000, 14)),
                 ("a shard's lines", ["--jobs", "9", "--shard", "1/5"], warned(9, 3)),
                 ("one more than the lines", ["--jobs", "15"], warned(15, 14)),
                 ("as many as the lines", ["--jobs", "14"], warned(14, 14)),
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
            wait_until(lambda: len(children(process.pid)) >= 2 * cores)
            self.assertEqual(len(children(process.pid)), 2 * cores)
            with open(spills) as f:
                stdout, stderr = process.communicate(f.read(), timeout=120)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stderr.splitlines(), [warned(100000, 100000)])
        self.assertEqual(contents(self.path("piped")), contents(self.path("plain")))


if __name__ == "__main__":
    unittest.main()
