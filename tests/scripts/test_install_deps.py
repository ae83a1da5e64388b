"""The layers of scripts/install-deps.sh: each make target's layer holds what the layers under it
hold, and the build layer, which make demo installs, holds nothing only the tests need."""

import os
import subprocess
import unittest

SCRIPT = os.path.join(os.environ["EV_SOURCE_DIR"], "scripts", "install-deps.sh")
LAYERS = ("build", "package", "bench", "fuzz", "test")
# What a user who only wants to see events must not get: services, a browser, tools of the suite.
TEST_ONLY = ("slurmctld", "slurmd", "slurm-client", "munge", "chromium", "lintian", "debootstrap", "clang",
             "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "mandoc")


def layer(name):
    run = subprocess.run(["bash", SCRIPT, "--list", name], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError("install-deps.sh --list %s: %s" % (name, run.stderr))
    return set(run.stdout.split())


class InstallDepsTest(unittest.TestCase):
    def test_the_build_layer_holds_the_demos_needs_and_none_of_the_tests(self):
        build = layer("build")
        self.assertTrue({"g++", "cmake", "python3-dev", "nodejs", "npm", "ca-certificates"} <= build, build)
        self.assertEqual(sorted(build.intersection(TEST_ONLY)), [])

    def test_each_layer_holds_the_build_layer_and_the_test_layer_holds_them_all(self):
        layers = {name: layer(name) for name in LAYERS}
        for name in LAYERS:
            with self.subTest(name):
                self.assertLessEqual(layers["build"], layers[name])
                self.assertLessEqual(layers[name], layers["test"])
        self.assertTrue(set(TEST_ONLY) <= layers["test"])

    def test_an_unknown_layer_is_a_usage_error(self):
        for arguments in (["demo-and-more"], [], ["--list"], ["build", "test"]):
            with self.subTest(arguments=arguments):
                run = subprocess.run(["bash", SCRIPT] + arguments, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertIn("usage: install-deps.sh", run.stderr)


if __name__ == "__main__":
    unittest.main()
