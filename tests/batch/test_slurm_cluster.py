"""The bring-up script's cluster itself: its daemons listen on the loopback address only, and a cluster
guarded by a process stops once that process is killed, as a test is when ctest's timeout ends it.

Exits with 77 (reported skipped) when Slurm cannot be brought up here, saying why."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from local_slurm import BRING_UP, CANNOT_INSTALL, why_not_here

SKIPPED = 77
LISTENING = "0A"
LOOPBACK = "0100007F"  # 127.0.0.1 as /proc/net/tcp writes it


def daemon_pids(folder):
    """{PID file name: PID} of every daemon the cluster wrote a PID file for."""
    found = {}
    for run in (os.path.join(folder, "run"), os.path.join(folder, "munge")):
        for name in os.listdir(run):
            if name.endswith(".pid"):
                with open(os.path.join(run, name)) as f:
                    found[name] = int(f.read())
    return found


def running(pid):
    """A zombie, ended but not yet reaped, does not run."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def listening_sockets(pids):
    """[(address, port)] of the TCP sockets the processes listen on, IPv4 and IPv6."""
    inodes = set()
    for pid in pids:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            found = re.fullmatch(r"socket:\[(\d+)\]", link)
            if found:
                inodes.add(found.group(1))
    sockets = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                address, port = fields[1].split(":")
                if fields[3] == LISTENING and fields[9] in inodes:
                    sockets.append((address, int(port, 16)))
    return sockets


class GuardedCluster(unittest.TestCase):
    """A cluster of three nodes guarded by a child process of the test's own."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ev-slurm-cluster-")
        os.chmod(self.dir, 0o755)
        self.folder = os.path.join(self.dir, "slurm")
        self.guarded = subprocess.Popen(["sleep", "3600"])
        self.addCleanup(self.stop)
        started = subprocess.run([BRING_UP, "start", self.folder, "--guard", str(self.guarded.pid)],
                                 capture_output=True, text=True, timeout=900)
        if started.returncode == CANNOT_INSTALL:
            self.skipTest("Slurm cannot be installed here: " + started.stdout + started.stderr)
        self.assertEqual(started.returncode, 0, started.stdout + started.stderr)

    def stop(self):
        subprocess.run([BRING_UP, "stop", self.folder], timeout=180)
        self.guarded.kill()
        self.guarded.wait()
        shutil.rmtree(self.dir, True)

    def test_every_daemon_listens_on_the_loopback_address_only(self):
        with open(os.path.join(self.folder, "slurm.conf")) as f:
            conf = f.read()
        ports = {int(p) for p in re.findall(r"(?:^SlurmctldPort=|\sPort=)(\d+)", conf, re.M)}
        self.assertEqual(len(ports), 4, "a port for slurmctld and one for each of the three nodes")
        sockets = listening_sockets(daemon_pids(self.folder).values())
        self.assertLessEqual(ports, {port for _, port in sockets}, "a daemon does not listen on its port")
        self.assertEqual([s for s in sockets if s[0] != LOOPBACK], [], "listening beyond the loopback address")

    def test_the_cluster_stops_once_the_process_it_guards_is_killed(self):
        daemons = daemon_pids(self.folder)
        self.assertEqual(sorted(name for name in daemons if name != "guard.pid"),
                         ["munged.pid", "slurmctld.pid", "slurmd-n1.pid", "slurmd-n2.pid", "slurmd-n3.pid"])
        self.assertTrue(all(running(pid) for pid in daemons.values()))
        self.guarded.send_signal(signal.SIGKILL)
        self.guarded.wait()
        deadline = time.monotonic() + 120
        while any(running(pid) for pid in daemons.values()):
            self.assertLess(time.monotonic(), deadline, "still running: %s" % {
                name: pid for name, pid in daemons.items() if running(pid)})
            time.sleep(0.2)


def main():
    reason = why_not_here()
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    result = unittest.main(exit=False, verbosity=2).result
    if result.skipped and not result.failures and not result.errors:
        return SKIPPED
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
