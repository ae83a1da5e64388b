"""ev-export over several processes: --jobs worker processes and --shard parts of a run."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ET

import unittest

from evexport_support import (SOURCE_DIR, FolderTest, binary, clean_environment, jobs_warning, listing, output_name,
                              reaped, run, spill, wait_until)

GENERATOR = os.path.join(SOURCE_DIR, "tools", "sample-generator", "generate_sample.py")
TIME = re.compile(r" in \d+\.\d\d s$", re.M)
SUMMARY = re.compile(r"^ev-export: (\d+) spills? read, (?:(\d+) failed, )?(\d+) exported, (?:(\d+) skipped, )?"
                     r"(\d+) events? written to ", re.M)


def process_state(pid):
    """The state letter of a process (Z once it has died and is not yet waited for)."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def counts(stdout):
    """(read, failed, exported, skipped, written) of the summary line; they must add up."""
    found = SUMMARY.findall(stdout)
    assert len(found) == 1, stdout
    read, failed, exported, skipped, written = (int(n or 0) for n in found[0])
    assert read == failed + exported + skipped, stdout
    return read, failed, exported, skipped, written


def event_files(folder):
    """The output files in folder, without the run's own hidden folder."""
    return [name for name in listing(folder) if name.startswith("DROVEvent_")]


def exported_spills(folder):
    """The spill numbers of the event files anywhere under folder, its run's hidden folder included."""
    found = set()
    for _, _, names in os.walk(folder):
        for name in names:
            if name.startswith("DROVEvent_"):
                found.add(int(name.split("_")[2]))
    return found


def contents(folder):
    result = {}
    for name in listing(folder):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


def children(pid):
    """The processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return sorted(found)


def started_at(pid):
    """When the process started, in clock ticks since the machine booted."""
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[19])


class ParallelTest(FolderTest):

    def generated(self, name, spills, events, seed=7):
        path = self.path(name)
        subprocess.run([sys.executable, GENERATOR, "--spills", str(spills), "--events", str(events),
                        "--seed", str(seed), "-o", path], check=True)
        return path

    def mixed_input(self):
        """Generated spills with faults among them: a line that is not JSON, a spill without its
        events, a repeated spill, a document that is no spill."""
        with open(self.generated("base.jsonl", 12, 8)) as f:
            lines = f.read().splitlines()
        lines[3:3] = ['{"daq_event_type": "physics_event", ', "{}"]
        lines[7:7] = ['{"daq_event_type": "physics_event", "run_number": 1862, "spill_number": 40}', lines[5]]
        return self.write("mixed.jsonl", "\n".join(lines) + "\n")

    def assert_stopped_after_whole_spills(self, process, stdout, stderr, stopped_by=signal.SIGINT):
        """The command stopped by a signal after 200 spills of 10 events were started: some spills not
        read, none failed, each one read written in full, and the exit status 128 + the signal's number,
        as the shell reports it. Returns the number of events written."""
        self.assertEqual(process.returncode, 128 + stopped_by, stderr)
        self.assertIn("ev-export: interrupted; the spills read so far are exported", stderr)
        read, failed, exported, _, written = counts(stdout)
        self.assertEqual(failed, 0, stderr)
        self.assertLess(read, 202)
        self.assertEqual(written, 10 * exported)  # every spill started was finished
        return written

    def assert_complete(self, folder):
        for name in listing(folder):
            ET.parse(os.path.join(folder, name))
            self.assertTrue(name.startswith("DROVEvent_"), name)


class JobsTest(ParallelTest):

    def test_workers_write_what_one_process_writes(self):
        spills = self.mixed_input()
        # With the library's own lines, so that their order, spill by spill, is compared too.
        one = run(["--verbose", "--dest", "one", spills], cwd=self.dir)
        self.assertEqual(one.returncode, 1)  # the faulty lines
        # 96 files: spill 3, read twice, replaces its own files, which count once.
        self.assertEqual(counts(one.stdout), (18, 3, 13, 2, 96))
        self.assertEqual(len(listing(self.path("one"))), 96)
        with open(spills) as f:
            spill_lines = sum(1 for line in f if line.strip())
        for jobs in ("4", "0", "16"):
            with self.subTest(jobs=jobs):
                dest = "jobs-" + jobs
                many = run(["--verbose", "--jobs", jobs, "--dest", dest, spills], cwd=self.dir)
                self.assertEqual(many.returncode, one.returncode)
                # The same lines, whole and in the same order, on both streams.
                self.assertEqual(TIME.sub("", many.stdout).replace(dest + "/", "one/"), TIME.sub("", one.stdout))
                # Past twice the cores the command says how many it starts: the count follows this machine.
                warning = jobs_warning(int(jobs), spill_lines) if jobs != "0" else None
                self.assertEqual(many.stderr, (warning + "\n" if warning else "") + one.stderr)
                self.assertEqual(contents(self.path(dest)), contents(self.path("one")))
        self.assertEqual(sorted(listing(self.dir)), ["base.jsonl", "jobs-0", "jobs-16", "jobs-4", "mixed.jsonl",
                                                     "one"])

    def test_a_missing_input_is_told_in_its_place(self):
        first = self.generated("first.jsonl", 6, 3, seed=1)
        second = self.generated("second.jsonl", 2, 3, seed=2)
        args = [first, self.path("missing.jsonl"), self.dir, second]
        one = run(["--dest", "one"] + args, cwd=self.dir)
        many = run(["--jobs", "4", "--dest", "many"] + args, cwd=self.dir)
        self.assertEqual(one.returncode, 1)
        self.assertEqual(many.returncode, 1)
        self.assertIn("ev-export: cannot open %s: No such file or directory\nev-export: cannot open %s: is a folder\n"
                      % (self.path("missing.jsonl"), self.dir), one.stderr)
        self.assertEqual(many.stderr, one.stderr)

    def test_what_the_reducer_says_at_birth_is_said_once(self):
        spills = self.generated("spills.jsonl", 3, 1)
        cards = self.write("cards.json", '{"EVOnlineSpillStep": 0}\n')
        results = [run(["--jobs", jobs, "--datacards", cards, "--dest", "out", spills], cwd=self.dir)
                   for jobs in ("1", "3")]
        for result in results:
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(results[0].stderr, "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported\n")
        self.assertEqual(results[1].stderr, results[0].stderr)

    def test_quiet_workers_and_standard_input(self):
        spills = self.generated("spills.jsonl", 6, 4)
        with open(spills) as f:
            text = f.read()
        result = run(["--quiet", "--jobs", "3", "--dest", "out", "-"], cwd=self.dir, stdin_text=text)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(TIME.sub("", result.stdout), "ev-export: 8 spills read, 6 exported, 2 skipped, "
                                                      "24 events written to out/\n")
        self.assert_complete(self.path("out"))

    def test_idle_workers_that_die_are_replaced_and_lose_nothing(self):
        with open(self.generated("spills.jsonl", 6, 2)) as f:
            spill_lines = f.read().splitlines(keepends=True)
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "2", "--dest", "out", "-"], cwd=self.dir,
                                   env=clean_environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        with reaped(process):
            process.stdin.write("".join(spill_lines[:2]))  # the start of the run and spill 1
            process.stdin.flush()
            wait_until(lambda: len(event_files(self.path("out"))) == 2)
            workers = children(process.pid)
            self.assertEqual(len(workers), 2)
            for worker in workers:
                os.kill(worker, signal.SIGKILL)
            wait_until(lambda: all(process_state(w) == "Z" for w in workers))
            stdout, stderr = process.communicate("".join(spill_lines[2:]), timeout=60)
        # They had no spill in hand: the spills given to them go to the workers that replace them.
        self.assertEqual((process.returncode, stderr), (0, ""))
        self.assertEqual(counts(stdout), (8, 0, 6, 2, 12))
        self.assert_complete(self.path("out"))

    def test_while_one_worker_is_stopped_the_other_exports_the_spills_that_follow(self):
        # A worker the node has suspended (or swapped out) keeps what it was given; the spills after it must go to
        # the worker that is free. Stopped while idle, it may be given one spill before it is seen not to start it.
        spill_lines = [json.dumps(spill(number)) + "\n" for number in range(1, 5)]
        for stopped_index in (0, 1):
            with self.subTest(stopped="worker %d of 2" % stopped_index):
                dest = "out-%d" % stopped_index
                process = subprocess.Popen([binary(), "--quiet", "--jobs", "2", "--dest", dest, "-"], cwd=self.dir,
                                           env=clean_environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True)
                with reaped(process):
                    wait_until(lambda: len(children(process.pid)) == 2)
                    # Either one: which of them the command tries first is its own affair.
                    stopped = children(process.pid)[stopped_index]
                    os.kill(stopped, signal.SIGSTOP)
                    try:
                        wait_until(lambda: process_state(stopped) == "T")
                        for given, line in enumerate(spill_lines, 1):
                            process.stdin.write(line)
                            process.stdin.flush()
                            # Its files, published or still waiting in the run's folder for an earlier spill.
                            wait_until(lambda: len(exported_spills(self.path(dest))) >= given - 1)
                    finally:
                        os.kill(stopped, signal.SIGCONT)
                    stdout, stderr = process.communicate("", timeout=60)
                # Let go again, the stopped worker finishes what it held: nothing is lost.
                self.assertEqual((process.returncode, stderr), (0, ""))
                self.assertEqual(counts(stdout), (4, 0, 4, 0, 8))
                self.assertEqual(event_files(self.path(dest)),
                                 sorted(output_name(n, e) for n in range(1, 5) for e in range(2)))

    def test_a_spill_line_larger_than_the_worker_socket_takes_at_once_goes_through_whole(self):
        # A socket's buffer holds some hundreds of kB: the line is sent as the worker reads it.
        import socket as sockets
        probe = sockets.socketpair()
        room = probe[0].getsockopt(sockets.SOL_SOCKET, sockets.SO_SNDBUF)
        probe[0].close()
        probe[1].close()
        spills = self.generated("large.jsonl", 2, 600)
        with open(spills) as f:
            longest = max(len(line) for line in f)
        self.assertGreater(longest, 4 * room, "the line must not fit the socket's buffer")
        one = run(["--quiet", "--dest", "one", spills], cwd=self.dir)
        many = run(["--quiet", "--jobs", "2", "--format", "heprep,phoenix", "--dest", "many", spills], cwd=self.dir)
        self.assertEqual((one.returncode, many.returncode), (0, 0), many.stderr)
        self.assertEqual(counts(many.stdout), counts(one.stdout))
        plain = {name: data for name, data in contents(self.path("many")).items() if name.endswith(".heprep")}
        self.assertEqual(plain, contents(self.path("one")))


class InterruptTest(ParallelTest):

    def interrupt(self, signal_number, to_group):
        """Runs 200 spills of 10 events with 4 workers, sends the signal once 50 files are written, and
        returns what the command wrote and told."""
        spills = self.generated("spills.jsonl", 200, 10)
        process = subprocess.Popen([binary(), "--quiet", "--jobs", "4", "--dest", "out", spills], cwd=self.dir,
                                   env=clean_environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, start_new_session=True)
        with reaped(process):
            wait_until(lambda: len(event_files(self.path("out"))) >= 50)
            workers = children(process.pid)
            self.assertEqual(len(workers), 4)
            if to_group:
                os.killpg(process.pid, signal_number)  # as a terminal or a batch system does: every process
            else:
                os.kill(process.pid, signal_number)    # the command alone
            stdout, stderr = process.communicate(timeout=60)
        for worker in workers:
            self.assertFalse(os.path.exists("/proc/%d" % worker), "worker %d is still there" % worker)
        self.assert_complete(self.path("out"))
        self.assertEqual([name for name in os.listdir(self.path("out")) if name.startswith(".")], [])
        return process, stdout, stderr

    def test_ctrl_c_stops_every_worker_after_its_spill(self):
        process, stdout, stderr = self.interrupt(signal.SIGINT, to_group=True)
        written = self.assert_stopped_after_whole_spills(process, stdout, stderr)
        self.assertEqual(written, len(listing(self.path("out"))))

    def test_a_termination_request_abandons_the_spills_in_hand_and_keeps_every_one_finished(self):
        cases = [("SIGTERM to the command", signal.SIGTERM, False), ("SIGTERM to the job", signal.SIGTERM, True),
                 ("SIGHUP to the command", signal.SIGHUP, False), ("SIGHUP to the session", signal.SIGHUP, True)]
        for name, signal_number, to_group in cases:
            with self.subTest(name):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                process, stdout, stderr = self.interrupt(signal_number, to_group)
                self.assertEqual(process.returncode, 128 + signal_number, stderr)
                self.assertIn("ev-export: asked to terminate; the spills in hand are abandoned", stderr)
                read, failed, exported, skipped, written = counts(stdout)
                # Abandoned by the command, or ended by the signal itself when it went to every process.
                abandoned = [line for line in stderr.splitlines()
                             if ": abandoned: the run was asked to terminate" in line
                             or re.search(r": the worker exporting it was killed by signal %d " % signal_number, line)]
                # At most what four workers hold: the spill each exports, one waiting, one whose forms it makes.
                self.assertEqual(failed, len(abandoned), stderr)
                self.assertLessEqual(failed, 4 * 3)
                self.assertEqual(read, failed + exported + skipped)
                self.assertLess(read, 202)
                # What is finished is in place, whole; what was abandoned left nothing.
                self.assertEqual(written, 10 * exported)
                self.assertEqual(written, len(listing(self.path("out"))))


class ShardTest(ParallelTest):

    def test_the_shards_together_write_the_whole_run(self):
        spills = self.mixed_input()
        whole = run(["--quiet", "--dest", "whole", spills], cwd=self.dir)
        cases = [("3 shards", 3, []), ("3 shards of 2 jobs", 3, ["--jobs", "2"]), ("one shard", 1, []),
                 ("more shards than lines", 20, [])]
        for name, count, extra in cases:
            with self.subTest(name):
                union, totals, files_in_parts = {}, [0] * 5, 0
                for index in range(count):
                    dest = "shard-%d-of-%d" % (index, count)
                    part = run(["--quiet", "--shard", "%d/%d" % (index, count), "--dest", dest] + extra + [spills],
                               cwd=self.dir)
                    totals = [t + n for t, n in zip(totals, counts(part.stdout))]
                    union.update(contents(self.path(dest)))
                    # Each part counts the files its folder holds.
                    self.assertEqual(counts(part.stdout)[4], len(listing(self.path(dest))))
                    files_in_parts += len(listing(self.path(dest)))
                self.assertEqual(union, contents(self.path("whole")))
                # Every line went to one shard: the spill counts add up to the whole run's, and the files
                # written to the files of the parts (a spill read twice, in two parts, is a file in each).
                self.assertEqual(tuple(totals[:4]), counts(whole.stdout)[:4])
                self.assertEqual(totals[4], files_in_parts)
                self.assertEqual(counts(whole.stdout)[4], len(listing(self.path("whole"))))

    def test_shard_rule_deals_the_spill_lines_round(self):
        spills = self.write("spills.jsonl", "".join(
            json.dumps({"daq_event_type": "physics_event", "run_number": 5, "spill_number": n,
                        "recon_events": [{}]}) + "\n" + ("\n" if n == 3 else "") for n in range(1, 8)))
        result = run(["--shard", "1/3", "--dest", "out", spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Spill lines 0 to 6 (the blank line is none); shard 1 of 3 takes lines 1 and 4: spills 2 and 5.
        self.assertEqual(listing(self.path("out")), ["DROVEvent_5_2_0.heprep", "DROVEvent_5_5_0.heprep"])

    def test_a_step_that_shares_a_factor_with_the_shards_is_warned_of(self):
        spills = self.generated("spills.jsonl", 10, 1)
        cards = self.write("cards.json", json.dumps({"EVOnlineSpillStep": 4}))
        no_step = self.write("none.json", json.dumps({"EVOnlineSpillStep": 0}))
        warning = "some shards get few or no spills to export"
        cases = [("step 5 in 5 shards", ["--step", "5", "--shard", "0/5"], True),
                 ("step 6 in 4 shards", ["--step", "6", "--shard", "1/4"], True),
                 ("datacards step 4 in 2 shards", ["--datacards", cards, "--shard", "0/2"], True),
                 ("step 3 in 5 shards", ["--step", "3", "--shard", "0/5"], False),
                 ("step 1 in 4 shards", ["--shard", "3/4"], False),
                 ("datacards step 0 in 4 shards", ["--datacards", no_step, "--shard", "0/4"], False)]
        for name, args, warned in cases:
            with self.subTest(name):
                result = run(["--quiet", "--dest", "out"] + args + [spills], cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(warning in result.stderr, warned, result.stderr)

    def test_usage_errors(self):
        spills = self.write("spills.jsonl", "{}\n")
        cases = [
            (["--shard", "3/3"], "--shard needs I/N, shard I of N counted from 0 (0 <= I < N), not '3/3'"),
            (["--shard", "1"], "--shard needs I/N"),
            (["--shard", "-1/2"], "--shard needs I/N"),
            (["--shard", "0/0"], "--shard needs I/N"),
            (["--jobs", "-2"], "--jobs needs a whole number, 0 or more, not '-2'"),
            (["--jobs", "2", "--spill", "1", "--event", "0"], "--jobs and --shard are for whole runs"),
            (["--shard", "0/2", "--spill", "1", "--event", "0"], "--jobs and --shard are for whole runs"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                result = run(args + [spills], cwd=self.dir)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
