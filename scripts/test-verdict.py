#!/usr/bin/env python3
"""Sums the stages of `make test` into one closing line, "N passed, N failed, N skipped",
and exits 1 when anything failed.

    test-verdict.py FOLDER

FOLDER holds, for each stage, its exit status (STAGE.status) and its results: CTest's
JUnit report (STAGE.xml) or the fuzzers' output (STAGE.log, a line "fuzz: NAME passed"
or "fuzz: NAME FAILED ..." per target). A stage that failed before it had any result
to report (a build that broke, a missing report) counts as one failure of its own.
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

STAGES = ("suite", "sanitizers", "fuzz")
FUZZ_LINE = re.compile(r"^fuzz: (\S+) (passed|FAILED)")


def junit_counts(path):
    passed = failed = skipped = 0
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None or case.get("status") == "fail":
            failed += 1
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def fuzz_counts(path):
    passed = failed = 0
    with open(path, errors="replace") as log:
        for line in log:
            match = FUZZ_LINE.match(line)
            if match:
                passed += match.group(2) == "passed"
                failed += match.group(2) == "FAILED"
    return passed, failed, 0


def stage_counts(folder, stage):
    """(passed, failed, skipped, note) of one stage; note says why a stage with no results failed."""
    try:
        with open(os.path.join(folder, stage + ".status")) as f:
            status = int(f.read().strip() or 1)
    except (OSError, ValueError):
        status = None
    report = os.path.join(folder, stage + ".xml")
    log = os.path.join(folder, stage + ".log")
    counts = (0, 0, 0)
    try:
        if os.path.exists(report):
            counts = junit_counts(report)
        elif os.path.exists(log):
            counts = fuzz_counts(log)
    except ElementTree.ParseError as error:
        return 0, 1, 0, "%s: its report %s cannot be read (%s)" % (stage, report, error)
    passed, failed, skipped = counts
    if status is None:
        return passed, failed + 1, skipped, "%s: it did not run to its end" % stage
    if status != 0 and failed == 0:
        return passed, 1, skipped, "%s: it failed (exit status %d) with no failed test to show for it" % (
            stage, status)
    return passed, failed, skipped, None


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: test-verdict.py FOLDER\n")
        return 2
    totals = [0, 0, 0]
    for stage in STAGES:
        *counts, note = stage_counts(argv[1], stage)
        totals = [t + c for t, c in zip(totals, counts)]
        if note:
            print("make test: " + note)
    print("%d passed, %d failed, %d skipped" % tuple(totals))
    return 1 if totals[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
