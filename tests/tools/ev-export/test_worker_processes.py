"""How ev-export starts its worker processes: each one from the command's own executable, started anew in a
worker mode of its own, never as a copy of the command, whose other threads' locks a copy would inherit. A
worker started in any other way refuses to run, and no --help tells of the mode."""

import gzip
import os
import shutil
import socket
import subprocess
import sys
import signal
import unittest

from evexport_support import SAMPLE, binary, clean_environment, reaped, run, wait_until
from test_parallel_runs import ParallelTest, children, contents, counts, event_files, process_state

WORKER_MODE = "--exporting-worker"
REFUSED = ("ev-export: --exporting-worker is how ev-export starts its own worker processes, each on a socket it "
           "makes for it; it does not run by itself\n")
# Starts the rest of its command line with its own descriptor 3 handed on: a parent that did not make the socket.
PASS_ON = "import subprocess, sys; sys.exit(subprocess.run(sys.argv[1:], pass_fds=(3,)).returncode)"


def command_line(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return f.read().decode().split("\0")[:-1]


def worker_command_line(pid):
    """The command line of a new process once its program runs: seen between its start and the exec of its
    program, a child still shows its parent's."""
    try:
        wait_until(lambda: command_line(pid)[1:] == [WORKER_MODE], seconds=10)
    except AssertionError:
        pass
    return command_line(pid)


def threads(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(next(line for line in f if line.startswith("Threads:")).split()[1])


class WorkerStartTest(ParallelTest):

    def test_a_worker_replaced_while_the_command_runs_another_thread_starts_anew(self):
        library = os.environ.get("EV_RUNNING_THREAD_LIBRARY", "")
        self.assertTrue(os.path.isfile(library), "the library that gives the command a thread: " + library)
        spills = self.generated("spills.jsonl", 8, 2)
        with open(spills) as f:
            spill_lines = f.read().splitlines(keepends=True)
        forms = ["--format", "heprep,heprep.zip"]
        one = run(["--quiet", "--dest", "one"] + forms + [spills], cwd=self.dir)
        self.assertEqual(one.returncode, 0, one.stderr)
        # After the sanitizer runtime, where a sanitizer build preloads one.
        preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), library]))
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "2"] + forms + ["--dest", "many", "-"],
                                   cwd=self.dir, env=clean_environment(LD_PRELOAD=preload), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(process):
            process.stdin.write("".join(spill_lines[:2]))  # the start of the run and spill 1
            process.stdin.flush()
            wait_until(lambda: len(event_files(self.path("many"))) == 2)
            first = children(process.pid)
            self.assertEqual(len(first), 2)
            os.kill(first[0], signal.SIGKILL)  # idle: it holds no spill
            wait_until(lambda: process_state(first[0]) == "Z")
            process.stdin.write("".join(spill_lines[2:6]))
            process.stdin.flush()
            wait_until(lambda: set(children(process.pid)) - set(first))
            (replacement,) = set(children(process.pid)) - set(first)
            self.assertGreaterEqual(threads(process.pid), 2, "the command runs a thread besides its own")
            for worker in (first[1], replacement):
                self.assertEqual(worker_command_line(worker)[1:], [WORKER_MODE])
                self.assertEqual(os.path.realpath("/proc/%d/exe" % worker), os.path.realpath(binary()))
            stdout, stderr = process.communicate("".join(spill_lines[6:]), timeout=60)
        self.assertEqual((process.returncode, stderr), (0, ""))
        self.assertEqual(counts(stdout), counts(one.stdout))
        self.assertEqual(contents(self.path("many")), contents(self.path("one")))

    def test_workers_start_where_proc_is_not_mounted(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and unshare: /proc is hidden in a mount namespace of the test's own")
        hide_proc = 'mount -t tmpfs ev-no-proc /proc && exec "$@"'

        def without_proc(args):
            return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", hide_proc,
                                   "without-proc", binary()] + args, cwd=self.dir, env=clean_environment(),
                                  capture_output=True, text=True, timeout=120)
        probe = without_proc(["--version"])
        if probe.returncode != 0:
            self.skipTest("this build of ev-export cannot run without /proc at all: " + probe.stderr.strip())
        forms = ["--format", "heprep,heprep.gz"]
        plain = run(["--quiet", "--dest", "plain"] + forms + [SAMPLE], cwd=self.dir)
        hidden = without_proc(["--quiet", "--jobs", "2", "--dest", "hidden"] + forms + [SAMPLE])
        self.assertEqual((hidden.returncode, hidden.stderr), (0, ""))
        self.assertEqual(counts(hidden.stdout), counts(plain.stdout))
        self.assertEqual(contents(self.path("hidden")), contents(self.path("plain")))


class WorkerModeTest(ParallelTest):

    def start_worker(self, descriptor, through=None):
        """Runs ev-export in worker mode with descriptor as its descriptor 3 (none: nothing there), started by
        this process, or by the command line through that hands it on; returns it running."""
        command = [binary(), WORKER_MODE]
        if through:
            command = through + command
        return subprocess.Popen(command, cwd=self.dir, env=clean_environment(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, pass_fds=(3,) if descriptor is not None else (),
                                preexec_fn=(lambda: os.dup2(descriptor, 3)) if descriptor is not None else None)

    def test_a_worker_not_started_by_its_command_refuses_to_run(self):
        pipe = os.pipe()
        datagrams = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM)
        handed_on = socket.socketpair()
        for end in pipe:
            self.addCleanup(os.close, end)
        for end in (*datagrams, *handed_on):
            self.addCleanup(end.close)
        cases = [("nothing at its descriptor", None, None),
                 ("a pipe", pipe[0], None),
                 ("a socket of datagrams", datagrams[1].fileno(), None),
                 ("a socket another process than its parent made", handed_on[1].fileno(), [sys.executable, "-c",
                                                                                           PASS_ON])]
        for name, descriptor, through in cases:
            with self.subTest(name):
                worker = self.start_worker(descriptor, through)
                with reaped(worker):
                    stdout, stderr = worker.communicate(timeout=60)
                self.assertEqual((worker.returncode, stdout, stderr), (2, "", REFUSED))

    def test_a_worker_that_gets_no_setup_it_can_read_says_so(self):
        cases = [("the socket closed first", b"",
                  "ev-export: a worker got no setup: its command closed the socket first\n"),
                 ("a task in its place", (16).to_bytes(8, "little") + (3).to_bytes(8, "little") +
                  (0).to_bytes(8, "little"),
                  "ev-export: a worker cannot read its setup: a message of kind 3 where one of kind 2 (setup) "
                  "was expected\n"),
                 ("a setup cut short", (16).to_bytes(8, "little") + (2).to_bytes(8, "little") +
                  (5).to_bytes(8, "little"),
                  "ev-export: a worker cannot read its setup: setup: command line: a list of 5 items where 0 "
                  "bytes are left\n")]
        for name, sent, told in cases:
            with self.subTest(name):
                ours, theirs = socket.socketpair()
                with ours, theirs:
                    worker = self.start_worker(theirs.fileno())
                    with reaped(worker):
                        ours.sendall(sent)
                        ours.shutdown(socket.SHUT_WR)
                        stdout, stderr = worker.communicate(timeout=60)
                self.assertEqual((worker.returncode, stdout, stderr), (1, "", told))

    def test_no_help_tells_of_the_worker_mode(self):
        result = run(["--help"], cwd=self.dir)
        self.assertEqual(result.returncode, 0)
        self.assertIn("--jobs N", result.stdout)
        self.assertNotIn("exporting-worker", result.stdout)
        with gzip.open(os.path.join(os.environ["EV_BUILD_DIR"], "man", "ev-export.1.gz"), "rt") as f:
            page = f.read().replace("\\-", "-")
        self.assertIn("--jobs", page)
        self.assertNotIn("exporting-worker", page)


if __name__ == "__main__":
    unittest.main()
