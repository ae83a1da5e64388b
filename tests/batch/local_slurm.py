"""A Slurm of several nodes on this machine (scripts/slurm-local-cluster.sh), as the batch tests drive it."""

import os
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass

SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
BRING_UP = os.path.join(SOURCE_DIR, "scripts", "slurm-local-cluster.sh")
FINAL_STATES = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY", "PREEMPTED",
                "DEADLINE", "BOOT_FAIL"}
# The bring-up script's exit status when the packages cannot be installed.
CANNOT_INSTALL = 3


def why_not_here():
    """Why a Slurm cannot be brought up on this machine, or None."""
    if os.geteuid() != 0:
        return "a Slurm of its own needs root (its daemons run as root, slurm and munge)"
    if not shutil.which("apt-get") and not shutil.which("slurmctld"):
        return "Slurm is not installed and there is no apt-get to install it"
    return None


@dataclass
class Task:
    """One task of an array job, as the controller reports it."""
    state: str
    exit_code: str   # "status:signal"
    restarts: int
    node: str
    run_seconds: int

    @property
    def ended_by_itself(self):
        """The command ended by its own exit status, not killed by a signal."""
        return self.exit_code.endswith(":0")


def slurm_seconds(duration):
    """Seconds of a Slurm duration, [days-]hours:minutes:seconds."""
    days, _, clock = duration.rpartition("-")
    hours, minutes, seconds = (int(part) for part in clock.split(":"))
    return ((int(days or 0) * 24 + hours) * 60 + minutes) * 60 + seconds


def _fields(record):
    return dict(field.split("=", 1) for field in record.split() if "=" in field)


class LocalSlurm:
    """The cluster in a folder of its own, stopped by the bring-up script's guard should this process end first."""

    def __init__(self, folder, commands):
        """commands: the folder of the installed ev-export, put first on the jobs' PATH."""
        self.folder = folder
        self.env = dict(os.environ, SLURM_CONF=os.path.join(folder, "slurm.conf"),
                        PATH=commands + os.pathsep + os.environ.get("PATH", ""))
        for variable in ("EV_DEST_DIR", "EV_DETGEOM_FILE", "EV_GEOM_HOME", "VANT_ROOT_DIR"):
            self.env.pop(variable, None)

    def start(self, *options):
        """The bring-up script's run, guarded by this process; its exit status is CANNOT_INSTALL when the
        packages cannot be installed."""
        return subprocess.run([BRING_UP, "start", self.folder, "--guard", str(os.getpid()), *options],
                              capture_output=True, text=True, timeout=900)

    def stop(self):
        subprocess.run([BRING_UP, "stop", self.folder], timeout=180)

    def lose_node(self, node):
        done = subprocess.run([BRING_UP, "lose-node", self.folder, node], capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0:
            raise AssertionError("lose-node %s failed: %s" % (node, done.stderr))
        return done.stdout

    def return_node(self, node):
        done = subprocess.run([BRING_UP, "return-node", self.folder, node], capture_output=True, text=True,
                              timeout=120)
        if done.returncode != 0:
            raise AssertionError("return-node %s failed: %s" % (node, done.stdout + done.stderr))

    def slots(self):
        """The CPUs of all nodes: how many tasks of one CPU run at once."""
        return int(self.slurm("sinfo", "-h", "-o", "%C").split("/")[3])

    def describe(self):
        nodes = self.slurm("sinfo", "-h", "-N", "-o", "%N %c").split()
        return "%d nodes of %s CPUs each on a machine of %d cores" % (len(nodes) // 2, "/".join(
            sorted(set(nodes[1::2]))), os.cpu_count())

    def slurm(self, *args, cwd=None):
        done = subprocess.run(list(args), cwd=cwd, env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def submit(self, script, cwd, *options):
        """The array job's id."""
        return self.slurm("sbatch", "--parsable", *options, script, cwd=cwd).strip().split(";")[0]

    def tasks(self, job):
        """{task id: Task} of the array job; a pending range such as "3-9" is one key."""
        found = {}
        for record in self.slurm("scontrol", "-o", "show", "job", job).splitlines():
            fields = _fields(record)
            found[fields["ArrayTaskId"]] = Task(fields["JobState"], fields["ExitCode"], int(fields["Restarts"]),
                                                fields["NodeList"], slurm_seconds(fields["RunTime"]))
        return found

    def wait(self, job, seconds):
        """{task number: Task} once every task of the job has ended."""
        deadline = time.monotonic() + seconds
        while True:
            tasks = self.tasks(job)
            if all(t.state in FINAL_STATES for t in tasks.values()) and all(key.isdigit() for key in tasks):
                return {int(key): task for key, task in tasks.items()}
            if time.monotonic() > deadline:
                raise AssertionError("job %s did not end within %d s: %s" % (job, seconds, tasks))
            time.sleep(0.5)

    def wait_for_task(self, job, task, test, seconds, what):
        """The task once test(Task) holds."""
        deadline = time.monotonic() + seconds
        while True:
            found = self.tasks(job).get(str(task))
            if found and test(found):
                return found
            if time.monotonic() > deadline:
                raise AssertionError("task %s of job %s: %s not within %d s (%s)" % (task, job, what, seconds, found))
            time.sleep(0.5)

    def ends(self, job):
        """Every end of the job's tasks, those of a requeued task's earlier runs too: [(task, state)] in order."""
        path = os.path.join(self.folder, "run", "finished-tasks.txt")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            records = [_fields(line) for line in f]
        return [(int(r["ArrayTaskId"]), r["JobState"]) for r in records if r.get("ArrayJobId") == job]

    @staticmethod
    def task_processes(job, task):
        """PIDs of the processes a task of the array job runs: its script's command and the workers it started,
        known by the task's variables in their environment."""
        wanted = {b"SLURM_ARRAY_JOB_ID=" + job.encode(), b"SLURM_ARRAY_TASK_ID=%d" % task}
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    variables = set(f.read().split(b"\0"))
            except OSError:
                continue
            if wanted <= variables:
                found.append(int(entry))
        return found

    def pause_task(self, job, task):
        """Stops the task's processes where they are (SIGSTOP): Slurm's SIGCONT, sent with its SIGTERM, lets
        them go on. Returns the PIDs stopped."""
        pids = self.task_processes(job, task)
        if not pids:
            raise AssertionError("task %s of job %s runs no process" % (task, job))
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
        return pids
