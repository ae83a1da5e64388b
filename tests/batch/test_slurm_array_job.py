"""The Slurm array job of docs/scaling.md, run as it stands (only its two example paths replaced) on a real
Slurm of three nodes on this machine, brought up for the test and stopped whatever ends it.

At scale: 20,000 events in the doc's shards and forms, twice into one folder; the folder equals a plain
run's, every file byte for byte, after each job, and the figures against the targets are printed. Then the
faults, one row each: a bad spill line, a task cancelled, a task over its time limit, a lost node, two
array jobs at once into one folder.

Exits with 77 (reported skipped) when Slurm cannot be brought up here, saying why."""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass, field
from typing import Callable, Optional

from doc_script import DocScript
from local_slurm import CANNOT_INSTALL, SOURCE_DIR, LocalSlurm, why_not_here
from run_folders import Comparison

BUILD_DIR = os.environ.get("EV_BUILD_DIR", "")
GENERATOR = os.path.join(SOURCE_DIR, "tools", "sample-generator", "generate_sample.py")
SKIPPED = 77
# Targets of the run at scale.
TASKS_OVER_PLAIN = 1.5
COMPLETED = ("COMPLETED", "0:0")
# A task stopped by a signal that the command took itself: its own exit status, not a signal's.
STOPPED_BY_ITSELF = r"[1-9][0-9]*:0"
EVENT_FILE = re.compile(r"DROVEvent_\d+_(\d+)_\d+\.heprep$")
CLOSING_LINE = re.compile(r"^ev-export: .* in ([0-9.]+) s$", re.M)


def figure(text):
    print("figure: " + text, flush=True)


class ArrayJobCase(unittest.TestCase):
    dir = None      # the folder of the cluster and of every test's files
    cluster = None  # LocalSlurm, up for the whole run
    doc = None      # DocScript

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[1] + "-", dir=self.dir)
        os.chmod(self.work, 0o755)

    def tearDown(self):
        # 20,000 events take some 2.6 GB a folder: each test's go before the next one's come.
        shutil.rmtree(self.work, True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def generated(self, name, spills, events):
        path = self.path(name)
        subprocess.run([sys.executable, GENERATOR, "--spills", str(spills), "--events", str(events), "-o", path],
                       check=True)
        return path

    def plain_run(self, spills, dest):
        """One plain run of the input in the doc's forms, into dest; the seconds it says it took."""
        done = subprocess.run(["ev-export", "--quiet", "--jobs", "1", "--format", self.doc.forms, "--dest", dest,
                               spills], env=self.cluster.env, capture_output=True, text=True, timeout=1800)
        self.assertEqual(done.returncode, 0, done.stderr)
        return float(CLOSING_LINE.findall(done.stdout)[-1])

    def log(self, job, task):
        with open(self.path("ev-export-%s_%d.log" % (job, task))) as f:
            return f.read()

    def deadline(self, tasks=None):
        """Seconds within which an array job of the doc's script ends, each task within its limit."""
        slots = self.cluster.slots()
        waves = math.ceil((tasks or self.doc.shards) / slots)
        return waves * (self.doc.time_limit + 30) + 120

    def assert_ends(self, tasks, expected):
        """tasks: {task: Task}; expected: {task: (state, exit code pattern)}."""
        found = {t: (task.state, task.exit_code) for t, task in tasks.items()}
        matches = set(found) == set(expected) and all(
            found[t][0] == state and re.fullmatch(code, found[t][1]) for t, (state, code) in expected.items())
        self.assertTrue(matches, "task: (state, exit code)\nfound:    %s\nexpected: %s" % (found, expected))

    def assert_same_folder(self, folder, expected, when):
        comparison = Comparison(folder, expected)
        self.assertTrue(comparison.same, "%s, the folder is not the plain run's:\n%s" % (when, comparison))


class DocArrayJobAtScale(ArrayJobCase):

    def job(self, script):
        """The array job run to its end: its tasks, and its wall time."""
        started = time.monotonic()
        job = self.cluster.submit(script, self.work)
        tasks = self.cluster.wait(job, self.deadline())
        return job, tasks, time.monotonic() - started

    def test_twenty_thousand_events_twice_into_one_folder(self):
        spills = self.generated("run.jsonl", 200, 100)
        load_before = os.getloadavg()[0]
        plain = self.path("plain")
        plain_seconds = self.plain_run(spills, plain)
        figure("one plain ev-export --jobs 1 of the same 20,000 events, forms %s: %.1f s" % (
            self.doc.forms, plain_seconds))
        dest = self.path("out")
        script = self.doc.write(self.path("ev-export.sh"), spills, dest)
        for attempt, target in (("the first job", "at most %.1f x" % TASKS_OVER_PLAIN),
                                ("the same job again into the full folder", "every task within the doc's limit")):
            job, tasks, wall = self.job(script)
            self.report(attempt, target, job, tasks, wall, plain_seconds)
            self.assert_ends(tasks, {t: COMPLETED for t in range(self.doc.shards)})
            self.assert_same_folder(dest, plain, "after " + attempt)
        figure("the cluster: %s; load average %.1f before the plain run, %.1f after the jobs" % (
            self.cluster.describe(), load_before, os.getloadavg()[0]))

    def report(self, attempt, target, job, tasks, wall, plain_seconds):
        """The figures of one job against its target, printed before anything is asserted of it."""
        own = [float(line[-1]) for line in (CLOSING_LINE.findall(self.log(job, t)) for t in tasks) if line]
        slurm = sum(task.run_seconds for task in tasks.values())
        states = sorted({task.state for task in tasks.values()})
        figure("%s, %d tasks (target: %s): the tasks' run times add up to %d s, %.2f x the plain run (the "
               "commands' own figures, of %d tasks: %.1f s); the longest task %d s against the doc's limit "
               "of %d s; the job took %.0f s; tasks ended %s" % (
                   attempt, len(tasks), target, slurm, slurm / plain_seconds, len(own), sum(own),
                   max(task.run_seconds for task in tasks.values()), self.doc.time_limit, wall,
                   ", ".join(states)))


def one_shard_input(test, shard, spills, events):
    """Only the shard's lines are spills to export, of many events; every other line a spill that is not."""
    with open(test.generated("physics.jsonl", spills, events)) as f:
        physics = [line for line in f if '"physics_event"' in line]
    lines = []
    for position in range(test.doc.shards * len(physics)):
        if position % test.doc.shards == shard:
            lines.append(physics[position // test.doc.shards])
        else:
            lines.append('{"daq_event_type": "start_of_burst", "run_number": 1862, "spill_number": %d}\n'
                         % position)
    path = test.path("run.jsonl")
    with open(path, "w") as f:
        f.write("".join(lines))
    return path


def wait_for_event_file(dest, shard, shards, seconds=300):
    """Waits until dest holds an event file of the shard (spill number modulo shards), or any with None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for name in os.listdir(dest) if os.path.isdir(dest) else []:
            found = EVENT_FILE.match(name)
            if found and (shard is None or int(found.group(1)) % shards == shard):
                return
        time.sleep(0.05)
    raise AssertionError("shard %s wrote nothing into %s within %d s" % (shard, dest, seconds))


# What is done to a running job, given the test, the job and its output folder.
def cancel_once_it_writes(test, job, dest):
    wait_for_event_file(dest, None, test.doc.shards)
    test.cluster.slurm("scancel", job)


def pause_once_it_writes(test, job, dest):
    """The task paused past its time limit whatever the machine's speed: Slurm's SIGCONT and SIGTERM at the
    limit find it mid-run."""
    wait_for_event_file(dest, None, test.doc.shards)
    test.cluster.pause_task(job, 2)


def lose_the_node_of_task_0(test, job, dest):
    """Task 0, paused mid-run so that it cannot end first, loses its node; the node comes back once the task
    has been requeued."""
    wait_for_event_file(dest, 0, test.doc.shards)
    test.cluster.pause_task(job, 0)
    node = test.cluster.tasks(job)["0"].node
    test.log_before_loss = test.log(job, 0)
    test.cluster.lose_node(node)
    test.cluster.wait_for_task(job, 0, lambda t: t.restarts == 1, 180, "requeued")
    test.cluster.return_node(node)


def check_bad_line_log(test, job):
    test.assertIn("run.jsonl:4:", test.log(job, 3))


def check_requeue(test, job):
    tasks = test.cluster.tasks(job)
    test.assertEqual(tasks["0"].restarts, 1)
    test.assertIn((0, "NODE_FAIL"), test.cluster.ends(job), "the lost node's task did not end NODE_FAIL first")
    # --open-mode=append: the log of the run on the lost node is kept, the requeued run's follows it.
    test.assertTrue(test.log_before_loss, "the doc's script says nothing before the command runs")
    log = test.log(job, 0)
    test.assertTrue(log.startswith(test.log_before_loss) and len(log) > len(test.log_before_loss),
                    "the requeued task's log does not follow the first run's:\n" + log)


@dataclass
class Fault:
    """A row: the job, what goes wrong, how its tasks end, and how the folder is made whole."""
    slug: str                       # of the test's name
    name: str
    make_input: Callable            # (test) -> path of the spills
    options: tuple = ()             # of sbatch, besides the doc's script's own
    jobs: int = 1                   # submitted at once, into one folder
    cut_line: Optional[int] = None  # this spill line cut short for the first job, mended for the re-run
    during: Optional[Callable] = None  # (test, job, dest), while the job runs
    ends: dict = field(default_factory=dict)  # {task: (state, exit code pattern)}; the others COMPLETED
    check: Optional[Callable] = None  # (test, job) once the job has ended
    rerun: Optional[str] = None     # the --array of the re-run that makes the folder whole; None: whole already


FAULTS = (
    Fault("bad_spill_line",
          "a bad spill line fails its task; that task run again alone, the line mended, makes the folder whole",
          lambda test: test.generated("run.jsonl", 23, 4), cut_line=3, ends={3: ("FAILED", "1:0")},
          check=check_bad_line_log, rerun="--array=3"),
    Fault("cancelled",
          "a task cancelled mid-run stops by itself, leaving nothing behind; its re-run makes the folder whole",
          lambda test: one_shard_input(test, 2, 6, 60), options=("--array=2",), during=cancel_once_it_writes,
          ends={2: ("CANCELLED", STOPPED_BY_ITSELF)}, rerun="--array=2"),
    Fault("over_its_time_limit",
          "a task over its time limit stops by itself, mid-spill, leaving nothing behind; its re-run within the "
          "doc's limit makes the folder whole",
          lambda test: one_shard_input(test, 2, 6, 500), options=("--array=2", "--time=1"),
          during=pause_once_it_writes, ends={2: ("TIMEOUT", STOPPED_BY_ITSELF)}, rerun="--array=2"),
    Fault("lost_node",
          "a lost node's task ends NODE_FAIL, is requeued and completes on a node that lives; the folder is whole",
          lambda test: test.generated("run.jsonl", 40, 100), during=lose_the_node_of_task_0, check=check_requeue),
    Fault("two_jobs_at_once",
          "two array jobs at once into one folder: every task completes and the folder is whole",
          lambda test: test.generated("run.jsonl", 40, 100), jobs=2),
)


class DocArrayJobFaults(ArrayJobCase):
    """One test a row of FAULTS."""

    def run_fault(self, fault):
        spills = fault.make_input(self)
        plain = self.path("plain")
        self.plain_run(spills, plain)
        with open(spills) as f:
            good = f.read()
        if fault.cut_line is not None:
            lines = good.splitlines(keepends=True)
            lines[fault.cut_line] = lines[fault.cut_line][:40] + "\n"
            with open(spills, "w") as f:
                f.write("".join(lines))
        dest = self.path("out")
        script = self.doc.write(self.path("ev-export.sh"), spills, dest)
        jobs = [self.cluster.submit(script, self.work, *fault.options) for _ in range(fault.jobs)]
        if fault.during:
            fault.during(self, jobs[0], dest)
        for job in jobs:
            tasks = self.cluster.wait(job, self.deadline(fault.jobs * self.doc.shards) + 300)
            self.assert_ends(tasks, {t: fault.ends.get(t, COMPLETED) for t in tasks})
        if fault.check:
            fault.check(self, jobs[0])
        after = Comparison(dest, plain)
        self.assertFalse(after.left_over, "once the tasks ended, left in the folder:\n%s" % after)
        if fault.rerun is not None:
            self.assertFalse(after.same, "the fault came too late: the folder was whole before the re-run")
            with open(spills, "w") as f:
                f.write(good)
            job = self.cluster.submit(script, self.work, fault.rerun)
            tasks = self.cluster.wait(job, self.deadline() + 300)
            self.assert_ends(tasks, {t: COMPLETED for t in tasks})
        self.assert_same_folder(dest, plain, "at the end")


def _fault_test(fault):
    def test(self):
        started = time.monotonic()
        try:
            self.run_fault(fault)
        finally:
            figure("%s: %.0f s" % (fault.slug, time.monotonic() - started))
    test.__doc__ = fault.name
    return test


for _number, _fault in enumerate(FAULTS, 1):
    setattr(DocArrayJobFaults, "test_%d_%s" % (_number, _fault.slug), _fault_test(_fault))


def main():
    reason = why_not_here()
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    ArrayJobCase.doc = DocScript()
    ArrayJobCase.dir = tempfile.mkdtemp(prefix="ev-slurm-test-")
    os.chmod(ArrayJobCase.dir, 0o755)  # the daemons' users reach the cluster's files through it
    # The doc's script runs the installed command, as users do: installed here, in the build folder.
    prefix = tempfile.mkdtemp(prefix="installed-", dir=os.getcwd())
    cluster = LocalSlurm(os.path.join(ArrayJobCase.dir, "slurm"), os.path.join(prefix, "bin"))
    try:
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True,
                       timeout=300)
        started = cluster.start()
        if started.returncode == CANNOT_INSTALL:
            print("skipped: Slurm cannot be installed here:\n" + started.stdout + started.stderr)
            return SKIPPED
        if started.returncode != 0:
            print("Slurm could not be brought up:\n" + started.stdout + started.stderr)
            return 1
        ArrayJobCase.cluster = cluster
        began = time.monotonic()
        result = unittest.main(exit=False, verbosity=2).result
        figure("the Slurm test took %.0f s, the cluster's bring-up and the install besides" % (
            time.monotonic() - began))
        return 0 if result.wasSuccessful() else 1
    finally:
        cluster.stop()
        shutil.rmtree(ArrayJobCase.dir, True)
        shutil.rmtree(prefix, True)


if __name__ == "__main__":
    sys.exit(main())
