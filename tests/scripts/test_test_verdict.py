"""make test's closing line sums the suite, the sanitizer pass and the fuzzers, and its exit status
says whether anything failed."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.environ["EV_SOURCE_DIR"], "scripts", "test-verdict.py")


def junit(*statuses):
    """A CTest JUnit report with one test case per status: pass, fail, skip."""
    cases = {
        "pass": '<testcase name="t%d" status="run"/>',
        "fail": '<testcase name="t%d" status="fail"><failure message="Failed"/></testcase>',
        "skip": '<testcase name="t%d" status="notrun"><skipped message="Skipped"/></testcase>',
    }
    body = "".join(cases[s] % i for i, s in enumerate(statuses))
    return '<?xml version="1.0" encoding="UTF-8"?><testsuite tests="%d">%s</testsuite>' % (len(statuses), body)


FUZZ_LOG = "fuzz: fuzz_spill passed (1000 executions in 30s)\nfuzz: fuzz_writer passed (99 executions in 30s)\n"
FUZZ_CRASH = "fuzz: fuzz_spill passed (1000 executions in 30s)\nfuzz: fuzz_writer FAILED; log and crash input\n"
ALL_RAN = {"suite.status": "0", "suite.xml": junit("pass", "pass", "skip"),
           "sanitizers.status": "0", "sanitizers.xml": junit("pass", "skip"),
           "fuzz.status": "0", "fuzz.log": FUZZ_LOG}

# (name, files of the verdict folder, expected last line, expected exit status)
CASES = [
    ("every stage passed", ALL_RAN, "5 passed, 0 failed, 2 skipped", 0),
    ("a test of the suite failed", dict(ALL_RAN, **{"suite.status": "8", "suite.xml": junit("pass", "fail", "skip")}),
     "4 passed, 1 failed, 2 skipped", 1),
    ("a fuzzer found a crash", dict(ALL_RAN, **{"fuzz.status": "1", "fuzz.log": FUZZ_CRASH}),
     "4 passed, 1 failed, 2 skipped", 1),
    ("the sanitizer build broke before any test ran",
     dict({k: v for k, v in ALL_RAN.items() if k != "sanitizers.xml"}, **{"sanitizers.status": "2"}),
     "4 passed, 1 failed, 1 skipped", 1),
    ("the fuzz stage never ended", {k: v for k, v in ALL_RAN.items() if k != "fuzz.status"},
     "5 passed, 1 failed, 2 skipped", 1),
    ("a report cut short", dict(ALL_RAN, **{"suite.xml": junit("pass")[:40]}), "3 passed, 1 failed, 1 skipped", 1),
]


class VerdictTest(unittest.TestCase):
    def test_the_last_line_and_the_exit_status(self):
        for name, files, line, status in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                for file_name, text in files.items():
                    with open(os.path.join(folder, file_name), "w") as f:
                        f.write(text)
                run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.stdout.splitlines()[-1], line, run.stdout + run.stderr)
                self.assertEqual(run.returncode, status)

    def test_a_stage_that_failed_without_a_failed_test_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            for file_name, text in dict(ALL_RAN, **{"sanitizers.status": "2"}).items():
                with open(os.path.join(folder, file_name), "w") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True, timeout=60)
        self.assertIn("sanitizers: it failed (exit status 2)", run.stdout)
        self.assertEqual(run.returncode, 1)


if __name__ == "__main__":
    unittest.main()
