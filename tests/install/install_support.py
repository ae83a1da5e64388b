"""An installation of the build tree, and commands run where the source and build trees are out of reach."""

import filecmp
import os
import shutil
import subprocess
import sys
import unittest

SOURCE_DIR = os.path.realpath(os.environ["EV_SOURCE_DIR"])
BUILD_DIR = os.path.realpath(os.environ["EV_BUILD_DIR"])
PACKAGE = os.environ["EV_PACKAGE_NAME"]
PYTHON_DIR = os.environ["EV_INSTALL_PYTHONDIR"]  # the module's folder, relative to the prefix
SAMPLE = os.path.join(SOURCE_DIR, "data", "sample", "spills.jsonl")
SKIPPED = 77  # the exit status CTest reports as a skip

# Runs in a new mount namespace: covers each tree with an empty file system,
# checks that the source tree is gone, then runs the command from the given
# folder with nothing of the caller's environment but the variables given.
HIDE = r"""
set -e
folder=$1; count=$2; shift 2
while [ "$count" -gt 0 ]; do mount -t tmpfs -o size=1m,mode=0755 ev-hidden "$1"; shift; count=$((count - 1)); done
if [ -e "$SOURCE_MARK" ]; then echo "the source tree is still visible" >&2; exit 3; fi
cd "$folder"
exec env -i "$@"
"""


def require_mount_namespaces():
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root: the source and build trees are hidden in a mount namespace (unshare -m)")
    if shutil.which("unshare") is None:
        raise unittest.SkipTest("needs unshare (util-linux) to hide the source and build trees")


def hidden(command, cwd, variables):
    """The argument vector that runs command in cwd with only variables, the two trees hidden."""
    for folder in (cwd,) + tuple(command[:1]):
        real = os.path.realpath(folder)
        if any(real == t or real.startswith(t + os.sep) for t in (SOURCE_DIR, BUILD_DIR)):
            raise AssertionError("%s lies in a tree that is to be hidden" % folder)
    trees = [BUILD_DIR, SOURCE_DIR]  # the build tree first: it may lie inside the source tree
    assignments = ["%s=%s" % item for item in sorted(variables.items())]
    return (["unshare", "--mount", "--propagation", "private", "env",
             "SOURCE_MARK=" + os.path.join(SOURCE_DIR, "CMakeLists.txt"), "sh", "-c", HIDE, "hide", cwd,
             str(len(trees))] + trees + assignments + list(command))


def install(prefix):
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True,
                   timeout=300)


def export_with_build_tree(dest):
    """The sample's event files as the build tree's ev-export writes them into dest: what an installation must match."""
    subprocess.run([os.path.join(BUILD_DIR, "bin", "ev-export"), "--quiet", "--dest", dest, SAMPLE], check=True,
                   capture_output=True, timeout=120)


def same_files(test, folder, reference):
    """Asserts that folder holds exactly the files of reference, byte for byte."""
    names = sorted(os.listdir(reference))
    test.assertTrue(names, "the reference folder is empty")
    test.assertEqual(sorted(os.listdir(folder)), names)
    _, differ, errors = filecmp.cmpfiles(folder, reference, names, shallow=False)
    test.assertEqual((differ, errors), ([], []))


def main():
    """unittest's main, but a run whose every test was skipped ends with SKIPPED."""
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A skip in setUpClass counts no test as run; one in a test counts it as run and skipped.
    skipped_tests = sum(1 for test, _ in result.skipped if isinstance(test, unittest.TestCase))
    if result.skipped and result.testsRun == skipped_tests:
        sys.exit(SKIPPED)
