"""The Slurm array job of docs/scaling.md, run as it stands (only its example paths replaced) on a real
single-node Slurm brought up for the test: the shards together write exactly what a plain run writes, in
every form; a failed shard is seen as failed, and resubmitted alone it repairs the run; a shard cancelled
mid-run leaves a folder that its re-run makes whole.

Exits with 77 (reported skipped) when Slurm cannot be brought up here, saying why."""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
BUILD_DIR = os.environ.get("EV_BUILD_DIR", "")
BRING_UP = os.path.join(SOURCE_DIR, "scripts", "slurm-single-node.sh")
GENERATOR = os.path.join(SOURCE_DIR, "tools", "sample-generator", "generate_sample.py")
DOC = os.path.join(SOURCE_DIR, "docs", "scaling.md")
# The example paths of the doc's script, replaced by the test's own.
DOC_DEST = "/shared/ev/run1862"
DOC_SPILLS = "/shared/spills/run1862.jsonl"
FINAL_STATES = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY", "PREEMPTED"}
SKIPPED = 77


def why_not_here():
    """Why Slurm cannot be brought up on this machine, or None."""
    if os.geteuid() != 0:
        return "a Slurm of its own needs root (its daemons run as root, slurm and munge)"
    if not shutil.which("apt-get") and not shutil.which("slurmctld"):
        return "Slurm is not installed and there is no apt-get to install it"
    return None


def doc_script():
    """The Slurm script of docs/scaling.md, exactly as the doc shows it."""
    with open(DOC, encoding="utf-8") as f:
        doc = f.read()
    section = re.search(r"^## Slurm\n(.*?)(?=^## )", doc, re.S | re.M)
    if not section:
        raise AssertionError("docs/scaling.md has no Slurm section")
    script = re.search(r"^```bash\n(.*?)^```", section.group(1), re.S | re.M)
    if not script:
        raise AssertionError("the Slurm section of docs/scaling.md shows no bash script")
    return script.group(1)


def folder_forms(folder):
    """What a run wrote in folder, form by form: the event files and their gzip copies byte for byte, the
    archive's entries and the Phoenix file's events by content. A hidden folder left behind is listed too."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith("."):
            found[name] = "a hidden folder left behind"
        elif name.endswith(".heprep.zip"):
            with zipfile.ZipFile(path) as archive:
                if archive.testzip() is not None:
                    raise AssertionError("a bad entry in " + path)
                entries = {i.filename: archive.read(i) for i in archive.infolist()}
            # Its bytes too: however the shards' commits interleaved, the plain run's archive.
            with open(path, "rb") as f:
                found[name] = {"entries": entries, "sha256": hashlib.sha256(f.read()).hexdigest()}
        elif name.endswith(".json"):
            with open(path, encoding="utf-8") as f:
                found[name] = json.load(f)
        else:
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


class SingleNodeSlurm:
    """The cluster of scripts/slurm-single-node.sh in a folder of its own."""

    def __init__(self, folder, commands):
        """commands: the folder of the installed ev-export, put first on the jobs' PATH."""
        self.folder = folder
        self.env = dict(os.environ, SLURM_CONF=os.path.join(folder, "slurm.conf"),
                        PATH=commands + os.pathsep + os.environ.get("PATH", ""))
        for variable in ("EV_DEST_DIR", "EV_DETGEOM_FILE", "EV_GEOM_HOME", "VANT_ROOT_DIR"):
            self.env.pop(variable, None)

    def start(self):
        """The bring-up script's run: its exit status is 3 when the packages cannot be installed."""
        return subprocess.run([BRING_UP, "start", self.folder], capture_output=True, text=True, timeout=900)

    def stop(self):
        subprocess.run([BRING_UP, "stop", self.folder], timeout=120)

    def slurm(self, *args, cwd=None):
        done = subprocess.run(list(args), cwd=cwd, env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def submit(self, script, cwd, *options):
        """The array job's id."""
        return self.slurm("sbatch", "--parsable", *options, script, cwd=cwd).strip().split(";")[0]

    def tasks(self, job):
        """{task id: (state, exit code)} of the array job's tasks; a range while some still wait."""
        found = {}
        for record in self.slurm("scontrol", "-o", "show", "job", job).splitlines():
            fields = dict(f.split("=", 1) for f in record.split() if "=" in f)
            found[fields["ArrayTaskId"]] = (fields["JobState"], fields["ExitCode"])
        return found

    def wait(self, job, seconds=300):
        deadline = time.monotonic() + seconds
        while True:
            tasks = self.tasks(job)
            if all(state in FINAL_STATES for state, _ in tasks.values()) and all(t.isdigit() for t in tasks):
                return {int(task): value for task, value in tasks.items()}
            if time.monotonic() > deadline:
                raise AssertionError("job %s did not end: %s" % (job, tasks))
            time.sleep(0.2)


class SlurmArrayJobTest(unittest.TestCase):

    dir = None      # the folder of the cluster and of every test's files
    cluster = None  # SingleNodeSlurm, up for the whole run

    @classmethod
    def setUpClass(cls):
        cls.shards = int(re.search(r"^shards=(\d+)$", doc_script(), re.M).group(1))

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[1] + "-", dir=self.dir)
        os.chmod(self.work, 0o755)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def script(self, spills, dest):
        """The doc's script with its example paths replaced, and nothing else."""
        text = doc_script()
        for example in (DOC_DEST, DOC_SPILLS):
            self.assertIn(example, text, "the doc's script no longer names its example paths")
        path = self.path("ev-export.sh")
        with open(path, "w") as f:
            f.write(text.replace(DOC_DEST, dest).replace(DOC_SPILLS, spills))
        return path

    def generated(self, name, spills, events):
        path = self.path(name)
        subprocess.run([sys.executable, GENERATOR, "--spills", str(spills), "--events", str(events), "-o", path],
                       check=True)
        return path

    def plain_run(self, spills, forms):
        """The files of the same input exported by one plain run, in every form the doc's script writes."""
        dest = self.path("plain")
        done = subprocess.run(["ev-export", "--quiet", "--format", forms, "--dest", dest, spills], env=self.cluster.env,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        return folder_forms(dest)

    def forms(self):
        return re.search(r"--format (\S+)", doc_script()).group(1)

    def assert_tasks(self, tasks, expected):
        self.assertEqual(tasks, expected, "task: (state, exit code)")

    def test_the_shards_write_the_whole_run_and_a_failed_one_resubmitted_alone_repairs_it(self):
        spills = self.generated("run.jsonl", 2 * self.shards + 3, 4)
        with open(spills) as f:
            good = f.read()
        expected = self.plain_run(spills, self.forms())
        self.assertIn("DROVEvents_1862.heprep.zip", expected)

        dest = self.path("out")
        script = self.script(spills, dest)
        job = self.cluster.submit(script, self.work)
        self.assert_tasks(self.cluster.wait(job), {t: ("COMPLETED", "0:0") for t in range(self.shards)})
        self.assertEqual(folder_forms(dest), expected)

        # Spill line 3 cut short: shard 3 fails, as its exit status says, and the others do not.
        broken = good.splitlines(keepends=True)
        broken[3] = broken[3][:40] + "\n"
        with open(spills, "w") as f:
            f.write("".join(broken))
        again = self.path("again")
        job = self.cluster.submit(self.script(spills, again), self.work)
        tasks = self.cluster.wait(job)
        self.assert_tasks(tasks, {t: ("FAILED", "1:0") if t == 3 else ("COMPLETED", "0:0")
                                  for t in range(self.shards)})
        with open(self.path("ev-export-%s_3.log" % job)) as f:
            self.assertIn("run.jsonl:4:", f.read())
        self.assertNotEqual(folder_forms(again), expected)

        # The line mended, shard 3 alone is run again: the run is whole.
        with open(spills, "w") as f:
            f.write(good)
        job = self.cluster.submit(self.script(spills, again), self.work, "--array=3")
        self.assert_tasks(self.cluster.wait(job), {3: ("COMPLETED", "0:0")})
        self.assertEqual(folder_forms(again), expected)

    def test_a_shard_cancelled_mid_run_is_made_whole_by_its_rerun(self):
        # Shard 2's lines are spills of many events, every other line a spill that is not exported.
        lines = []
        with open(self.generated("physics.jsonl", 6, 60)) as f:
            physics = [line for line in f if '"physics_event"' in line]
        for position in range(self.shards * len(physics)):
            if position % self.shards == 2:
                lines.append(physics[position // self.shards])
            else:
                lines.append(json.dumps({"daq_event_type": "start_of_burst", "run_number": 1862,
                                         "spill_number": position}) + "\n")
        spills = self.path("run.jsonl")
        with open(spills, "w") as f:
            f.write("".join(lines))
        expected = self.plain_run(spills, self.forms())

        dest = self.path("out")
        script = self.script(spills, dest)
        job = self.cluster.submit(script, self.work, "--array=2")
        deadline = time.monotonic() + 120
        while not any(name.endswith(".heprep") for name in (os.listdir(dest) if os.path.isdir(dest) else [])):
            self.assertLess(time.monotonic(), deadline, "shard 2 wrote nothing")
            time.sleep(0.05)
        self.cluster.slurm("scancel", job)
        # The command took the SIGTERM itself (exec), ended by its own exit status, not by a signal.
        self.assert_tasks(self.cluster.wait(job), {2: ("CANCELLED", "1:0")})
        with open(self.path("ev-export-%s_2.log" % job)) as f:
            self.assertIn("ev-export: interrupted; the spills read so far are exported", f.read())
        cancelled = folder_forms(dest)
        self.assertNotEqual(cancelled, expected, "cancelled once done: nothing shows what a cancel leaves")
        self.assertFalse([name for name in cancelled if name.startswith(".")], "a hidden folder is left")

        job = self.cluster.submit(script, self.work, "--array=2")
        self.assert_tasks(self.cluster.wait(job), {2: ("COMPLETED", "0:0")})
        self.assertEqual(folder_forms(dest), expected)


def main():
    reason = why_not_here()
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    SlurmArrayJobTest.dir = tempfile.mkdtemp(prefix="ev-slurm-test-")
    os.chmod(SlurmArrayJobTest.dir, 0o755)  # the daemons' users reach the cluster's files through it
    # The doc's script runs the installed command, as users do: installed here, in the build folder.
    prefix = tempfile.mkdtemp(prefix="installed-", dir=os.getcwd())
    cluster = SingleNodeSlurm(os.path.join(SlurmArrayJobTest.dir, "slurm"), os.path.join(prefix, "bin"))
    try:
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True,
                       timeout=300)
        started = cluster.start()
        if started.returncode == 3:
            print("skipped: Slurm cannot be installed here:\n" + started.stdout + started.stderr)
            return SKIPPED
        if started.returncode != 0:
            print("Slurm could not be brought up:\n" + started.stdout + started.stderr)
            return 1
        SlurmArrayJobTest.cluster = cluster
        result = unittest.main(exit=False, verbosity=2).result
        return 0 if result.wasSuccessful() else 1
    finally:
        cluster.stop()
        shutil.rmtree(SlurmArrayJobTest.dir, True)
        shutil.rmtree(prefix, True)


if __name__ == "__main__":
    sys.exit(main())
