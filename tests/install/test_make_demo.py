"""`make demo` on a clean minimal Debian with only make and git added, in a copy of the committed
tree: it succeeds, says what it installs before it does, and installs no batch system, browser,
clean-Debian tool or other part of the test toolchain."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from install_support import SOURCE_DIR, main
from minimal_debian import APT_CACHE, MINBASE, WRITABLE_LAYER, make_minbase, require_minimal_debian

# A writable layer over the minimal Debian; the committed tree is unpacked in /root/src and
# make demo runs there as root, as a user's first command would (no sudo in a minimal Debian).
IN_CHROOT = WRITABLE_LAYER + r"""
tree=$4 results=$5
# The host's own certificate authorities (a network that inspects HTTPS has one): the ca-certificates
# package that make demo installs takes them in, as it would on the user's machine.
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -rL /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
mkdir -p "$root/root/src"
tar -xf "$tree" -C "$root/root/src"
in_root apt-get update -qq || exit 75
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make git > /dev/null
in_root dpkg-query -W -f '${Package}\n' > "$results/before.txt"
status=0
in_root sh -c 'cd /root/src && make demo JOBS=4' > "$results/demo.txt" 2>&1 || status=$?
in_root dpkg-query -W -f '${Package}\n' > "$results/after.txt"
ls "$root/root/src/demo-output" > "$results/output.txt" 2>/dev/null || true
exit $status
"""

# What only the tests need: none of it may come with the demo.
TEST_ONLY = {"slurmctld", "slurmd", "slurm-client", "munge", "chromium", "lintian", "debootstrap", "clang",
             "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "mandoc", "help2man"}
NO_NETWORK = 75  # the script's status when apt-get cannot reach the archive


class MakeDemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_minimal_debian()
        if not os.path.isdir(os.path.join(SOURCE_DIR, ".git")) and not os.path.isfile(os.path.join(SOURCE_DIR,
                                                                                                   ".git")):
            raise unittest.SkipTest("the committed tree is taken with git archive: the source tree is no git checkout")
        cls.top = tempfile.mkdtemp(prefix="ev-demo-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def test_make_demo_succeeds_and_installs_the_build_layer_alone(self):
        make_minbase()
        os.makedirs(APT_CACHE, exist_ok=True)
        tree = os.path.join(self.top, "tree.tar")
        subprocess.run(["git", "-C", SOURCE_DIR, "archive", "--format=tar", "-o", tree, "HEAD"], check=True,
                       capture_output=True, timeout=300)
        results = os.path.join(self.top, "results")
        os.makedirs(results)
        run = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", IN_CHROOT, "chroot",
                              MINBASE, os.path.join(self.top, "layer"), APT_CACHE, tree, results],
                             capture_output=True, text=True, timeout=3300)
        if run.returncode == NO_NETWORK:
            self.skipTest("apt-get cannot reach the Debian archive: make demo needs the network")
        self.assertTrue(os.path.exists(os.path.join(results, "demo.txt")),
                        "the clean Debian could not be readied for make demo:\n" + run.stderr[-3000:])
        with open(os.path.join(results, "demo.txt")) as f:
            demo = f.read()
        # The lines of the tools make ran that said why, then the end of it.
        said = "\n".join(line for line in demo.splitlines() if re.search(r"\b(npm ERR|error|Error|E:)", line))
        self.assertEqual(run.returncode, 0, said[-4000:] + "\n...\n" + demo[-2000:] + run.stderr[-2000:])

        with open(os.path.join(results, "output.txt")) as f:
            self.assertEqual(len([n for n in f.read().split() if n.endswith(".heprep")]), 50)
        self.assertIn("ev-view demo-output", demo)

        with open(os.path.join(results, "before.txt")) as f:
            before = set(f.read().split())
        with open(os.path.join(results, "after.txt")) as f:
            installed = set(f.read().split()) - before
        self.assertEqual(sorted(installed & TEST_ONLY), [])
        self.assertFalse([p for p in installed if re.match(r"(slurm|munge|chromium|firefox)", p)], sorted(installed))
        # Said before it is installed: each package the demo asked for is named in its first lines.
        announced = re.search(r"install-deps: the build step needs \d+ Debian packages not installed yet: (.*)", demo)
        self.assertIsNotNone(announced, demo[:2000])
        self.assertLess(demo.index(announced.group(0)), demo.index("Setting up") if "Setting up" in demo else
                        len(demo))
        self.assertTrue({"g++", "cmake", "nodejs", "npm"} <= set(announced.group(1).split()))
        sys.stderr.write("make demo installed %d packages\n" % len(installed))


if __name__ == "__main__":
    main()
