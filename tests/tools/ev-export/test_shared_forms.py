"""The run's archive and Phoenix file when many runs share the output folder: shards at once, again into the
full folder, two jobs at once, runs killed at any moment (their temporaries included), a run that waits for the
folder's turn, temporaries an earlier release left. After each, every file equals a plain run's byte for byte
and nothing is left over."""

import fcntl
import os
import signal
import subprocess
import time
import unittest

from evexport_support import binary, clean_environment, listing, reaped, run, wait_until
from test_parallel_runs import ParallelTest, contents, counts

FORMS = "heprep,heprep.gz,heprep.zip,phoenix"


class SharedFormsTest(ParallelTest):

    def setUp(self):
        super().setUp()
        self.spills = self.generated("spills.jsonl", 24, 20)
        plain = run(["--quiet", "--format", FORMS, "--dest", "plain", self.spills], cwd=self.dir)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.plain = contents(self.path("plain"))

    def start(self, dest, *args):
        return subprocess.Popen([binary(), "--quiet", "--format", FORMS, "--dest", dest] + list(args) + [self.spills],
                                cwd=self.dir, env=clean_environment(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def shards(self, dest, count, indices=None):
        processes = [self.start(dest, "--shard", "%d/%d" % (i, count)) for i in (indices or range(count))]
        results = []
        for process in processes:
            with reaped(process):
                stdout, stderr = process.communicate(timeout=300)
            results.append((process.returncode, stdout, stderr))
        return results

    def assert_as_plain(self, dest):
        """Every file a plain run's, byte for byte; nothing hidden left over."""
        found = contents(self.path(dest))
        self.assertEqual(sorted(found), sorted(self.plain), [n for n in listing(self.path(dest)) if n.startswith(".")])
        for name in ("DROVEvents_1862.heprep.zip", "DROVEvents_1862.json"):
            self.assertTrue(found[name] == self.plain[name], name + " differs from the plain run's")
        self.assertEqual([n for n in found if found[n] != self.plain[n]], [])

    def test_shards_at_once_again_and_two_jobs_at_once_write_what_a_plain_run_writes(self):
        for round_name in ("into an empty folder", "again, into the full folder"):
            with self.subTest(round_name):
                results = self.shards("out", 6)
                self.assertEqual([r[0] for r in results], [0] * 6, [r[2] for r in results])
                self.assertEqual(sum(counts(r[1])[4] for r in results), 24 * 20)
                self.assert_as_plain("out")
        with self.subTest("two jobs of 4 and 3 shards at once"):
            processes = [self.start("out", "--shard", "%d/4" % i) for i in range(4)]
            processes += [self.start("out", "--shard", "%d/3" % i) for i in range(3)]
            for process in processes:
                with reaped(process):
                    _, stderr = process.communicate(timeout=300)
                self.assertEqual(process.returncode, 0, stderr)
            self.assert_as_plain("out")

    def kill_when(self, condition, dest, shard):
        """Starts shard 0/2 after shard 1/2 has run, SIGKILLs it once condition(dest) holds; whether it held
        then (the process had not ended first)."""
        process = self.start(dest, "--shard", shard)
        with reaped(process):
            deadline = time.monotonic() + 120
            while not condition(self.path(dest)) and process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.001)
            hit = process.poll() is None and condition(self.path(dest))
            process.kill()
            process.communicate()
        return hit

    def test_a_run_killed_at_any_moment_loses_nothing_once_run_again(self):
        def in_run_folders(suffix):
            return lambda dest: any(name.startswith(".ev-export-") and any(
                f.startswith(suffix) for f in listing(os.path.join(dest, name))) for name in listing(dest))

        def published(dest):
            return len(listing(os.path.join(dest, ".ev-export.parts", "DROVEvents_1862.json"))) > 0

        cases = [
            ("while it writes its shares", in_run_folders("DROVEvents_1862.json")),
            ("once its shares are published", published),
            ("while it writes the joined archive", in_run_folders("joined-DROVEvents_1862.heprep.zip")),
            ("while it writes the joined Phoenix file", in_run_folders("joined-DROVEvents_1862.json")),
        ]
        for name, condition in cases:
            with self.subTest(name):
                dest = "out-" + name.split()[-1] + "-" + str(len(name))
                hits = 0
                for attempt in range(20):
                    self.assertEqual(self.shards(dest, 2, [1])[0][0], 0)
                    hits += self.kill_when(condition, dest, "0/2")
                    # The killed run's shard again: it finds what the first attempt left, and ends it.
                    code, _, stderr = self.shards(dest, 2, [0])[0]
                    self.assertEqual(code, 0, stderr)
                    self.assert_as_plain(dest)
                    if hits >= 2:
                        break
                self.assertGreaterEqual(hits, 1, "the kill never came at that moment")

    def test_a_run_waits_for_the_turn_says_who_holds_it_and_stops_when_asked(self):
        os.makedirs(self.path("out"))
        # Another run's working folder, holding the folder's turn.
        holder = self.path("out", ".ev-export-Holder")
        os.makedirs(holder)
        with open(os.path.join(holder, "owner"), "w") as f:
            f.write("ev-export on node17, process 4242\n")
        open(os.path.join(holder, "holds-the-turn"), "w").close()
        folder = os.open(self.path("out"), os.O_RDONLY)
        held = os.open(holder, os.O_RDONLY)
        try:
            fcntl.flock(held, fcntl.LOCK_EX)
            fcntl.flock(folder, fcntl.LOCK_EX)
            process = self.start("out")
            with reaped(process):
                # Its shares published, it waits for the turn to join them: told once a few seconds have passed.
                wait_until(lambda: listing(self.path("out", ".ev-export.parts", "DROVEvents_1862.json")), 300)
                time.sleep(7)
                self.assertIsNone(process.poll(), "the run did not wait for the turn")
                process.send_signal(signal.SIGTERM)
                sent = time.monotonic()
                stdout, stderr = process.communicate(timeout=60)
                stopped = time.monotonic() - sent
            self.assertIn("ev-export: waiting for the turn on out/ held by ev-export on node17, process 4242", stderr)
            self.assertLess(stopped, 10, "the wait ignored SIGTERM")
            self.assertEqual(process.returncode, 128 + signal.SIGTERM, stderr)
            self.assertEqual(counts(stdout)[4], 24 * 20, "every event is in place, or in a share that waits")
        finally:
            os.close(folder)
            os.close(held)
        os.remove(os.path.join(holder, "holds-the-turn"))
        os.remove(os.path.join(holder, "owner"))
        os.rmdir(holder)
        # The next run into the folder joins what waited.
        result = run(["--quiet", "--format", FORMS, "--dest", "out", self.spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_as_plain("out")

    def test_temporaries_an_earlier_release_left_are_removed_once_no_run_lives_and_said_so(self):
        zip_head, phoenix_head = b"PK\x03\x04" + b"\0" * 600, b"{\n\"run 1862 spill 1 event 0\":{}\n"
        cases = [  # name, content, removed
            ("DROVEvents_1862.heprep.zip.6z9wgc", zip_head, True),   # libzip's, cut by a kill in a commit
            ("DROVEvents_7.heprep.zip.Ab3XyZ", b"", True),            # made, not yet written
            (".DROVEvents_1862.json.e58eb9", phoenix_head, True),    # a compaction's, cut by a kill
            ("DROVEvents_1862.heprep.zip.backup", b"someone's notes", False),  # no writer's start: left
            ("DROVEvents_1862.heprep.zip.old", zip_head, False),     # not the name such a writer gives
            (".DROVEvents_1862.json.E58EB9", phoenix_head, False),
            ("notes.heprep.zip.6z9wgc", zip_head, False),
        ]
        os.makedirs(self.path("out"))
        for name, content, _ in cases:
            with open(self.path("out", name), "wb") as f:
                f.write(content)
        # While another run lives in the folder, nothing is removed: it may be writing them.
        live = subprocess.Popen([binary(), "--dest", "out", "-"], cwd=self.dir, env=clean_environment(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with reaped(live):
            wait_until(lambda: any(n.startswith(".ev-export-") for n in listing(self.path("out"))))
            beside = run(["--quiet", "--format", FORMS, "--dest", "out", self.spills], cwd=self.dir)
            self.assertEqual(beside.returncode, 0, beside.stderr)
            self.assertNotIn("earlier release", beside.stderr)
            for name, _, _ in cases:
                self.assertTrue(os.path.exists(self.path("out", name)), name)
            # The last run at work to end removes them.
            _, stderr = live.communicate("", timeout=60)
        self.assertEqual(live.returncode, 0, stderr)
        for name, content, removed in cases:
            with self.subTest(name):
                self.assertEqual(os.path.exists(self.path("out", name)), not removed)
                told = "ev-export: removed out/%s, a temporary file an interrupted run of an earlier release left " \
                       "(%.1f MB)" % (name, len(content) / 1e6)
                self.assertEqual(told in stderr, removed, stderr)
        for name, _, removed in cases:
            if not removed:
                os.remove(self.path("out", name))
        self.assert_as_plain("out")


if __name__ == "__main__":
    unittest.main()
