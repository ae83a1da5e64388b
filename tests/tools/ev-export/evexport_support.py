"""Running the built ev-export in a fresh folder, and small spill documents."""

import contextlib
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

CONFIG_VARIABLES = ("EV_DEST_DIR", "EV_DETGEOM_FILE", "EV_GEOM_HOME", "VANT_ROOT_DIR",
                    "EV_JAVA_DIR", "EV_HEPRAPP_DIR")
RUN = 7
SOURCE_DIR = os.environ.get("EV_SOURCE_DIR", "")
BUNDLED = os.path.join(SOURCE_DIR, "src", "utilities", "event-viewer")
SAMPLE = os.path.join(SOURCE_DIR, "data", "sample", "spills.jsonl")


def binary():
    return os.path.join(os.environ.get("EV_BUILD_DIR", ""), "bin", "ev-export")


def clean_environment(**variables):
    """The test's environment without any of the exporter's settings, plus the given ones."""
    env = {k: v for k, v in os.environ.items() if k not in CONFIG_VARIABLES}
    env.update(variables)
    return env


def run(args, cwd, env=None, stdin_text=None):
    return subprocess.run([binary()] + list(args), cwd=cwd, env=env or clean_environment(),
                          input=stdin_text, capture_output=True, text=True, timeout=120)


@contextlib.contextmanager
def reaped(process):
    """Kills the process on the way out if the test left it running, so that no command outlives its test."""
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()


def cores():
    """The cores this process may run on: the command counts the same, so expectations follow it."""
    return len(os.sched_getaffinity(0))


def jobs_warning(jobs, lines):
    """The warning ev-export gives for --jobs over this many spill lines here; None when it starts them all."""
    if jobs <= min(lines, 2 * cores()):
        return None
    if lines <= 2 * cores():
        return ("ev-export: warning: --jobs %d is more than the %d spill lines to export, so %d workers are "
                "started" % (jobs, lines, lines))
    return ("ev-export: warning: --jobs %d is far more than the %d cores this process may run on, so %d "
            "workers are started, twice the cores" % (jobs, cores(), 2 * cores()))


def wait_until(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting")
        time.sleep(0.02)


def event(helix_z=0.0):
    """An event seen by TOF0 and by tracker 0, with one helical track."""
    return {
        "tof_event": {"tof_space_points": {"tof0": [{"global_pos_x": 1.0, "global_pos_y": 2.0,
                                                    "global_pos_z": 5000.0}]}},
        "sci_fi_event": {
            "tracks": [{"tracker": 0, "track_points": [{
                "tracker": 0, "station": 1, "plane": 0,
                "position": {"x": 30.0, "y": 0.0, "z": 13908.0},
                "momentum": {"x": 0.0, "y": 20.0, "z": 200.0}}]}],
            "helical_pr_tracks": [{"tracker": 0, "circle_x0": 0.0, "circle_y0": 0.0, "radius": 30.0,
                                   "dsdz": -0.1, "line_sz_c": 0.0,
                                   "reference_position": {"x": 30.0, "y": 0.0, "z": helix_z}}]},
    }


def spill(number, events=2, daq_event_type="physics_event"):
    return {"daq_event_type": daq_event_type, "run_number": RUN, "spill_number": number,
            "recon_events": [event() for _ in range(events)]}


def lines(*documents):
    return "".join((d if isinstance(d, str) else json.dumps(d)) + "\n" for d in documents)


def output_name(spill_number, event_number, run=RUN):
    return "DROVEvent_%d_%d_%d.heprep" % (run, spill_number, event_number)


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class FolderTest(unittest.TestCase):
    """Each test runs in a fresh folder of its own, removed afterwards."""

    def setUp(self):
        if not os.path.exists(binary()):
            self.fail("ev-export is not built: " + binary())
        self.dir = tempfile.mkdtemp(prefix="ev-export-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, text):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path
