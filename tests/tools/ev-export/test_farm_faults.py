"""What a batch farm does to a run: it kills it, fills its disk, gives it more workers than it can use.
Nothing is left behind, what was finished is kept, and the run says what happened in a line or two."""

import os
import re
import signal
import subprocess
import unittest

from evexport_support import FolderTest, binary, clean_environment, listing, reaped, run, wait_until
from test_parallel_runs import ParallelTest, counts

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


if __name__ == "__main__":
    unittest.main()
