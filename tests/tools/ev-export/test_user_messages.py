"""What the command says where its words and its behaviour used to disagree: each case is what a user
did, the exit status and the line they are told, and whether an output folder may be left behind."""

import os
import subprocess
import unittest

from evexport_support import FolderTest, binary, clean_environment, lines, listing, run, spill

NOBODY = 65534


class MessagesTest(FolderTest):

    def test_each_case_is_told_in_its_own_words(self):
        good = self.write("good.jsonl", lines(spill(3), spill(4)))
        os.symlink(self.path("gone"), self.path("link"))
        cards = lambda name, text: ["--datacards", self.write(name, text)]
        cases = [
            # name, arguments before the input, status, told on standard error, output folder made
            ("datacards with a trailing comma", cards("comma.json", '{"EVOnlineSpillStep": 2,\n}\n'), 1,
             "comma.json:1:24: a trailing comma, which JSON does not allow\n", False),
            ("datacards with a line comment",
             cards("line.json", '{\n  // every second spill\n  "EVOnlineSpillStep": 2\n}\n'), 1,
             "line.json:2:3: a comment, which JSON does not allow\n", False),
            ("datacards with a block comment", cards("block.json", '{"EVOnlineSpillStep": /* two */ 2}\n'), 1,
             "block.json:1:23: a comment, which JSON does not allow\n", False),
            ("datacards with a repeated key",
             cards("twice.json", '{\n  "EVOnlineSpillStep": 2,\n  "EVOnlineSpillStep": 3\n}\n'), 1,
             "twice.json:3:3: Duplicate key: 'EVOnlineSpillStep'\n", False),
            ("the same marks inside strings are text",
             cards("strings.json", '{"Note": "a,} // b /* c */", "EVOnlineSpillStep": 2}\n'), 0, "", True),
            ("an escaped quote does not end a string",
             cards("quoted.json", '{"Note": "say \\"hi\\" // not a comment", "EVOnlineSpillStep": 2}\n'), 0, "", True),
            ("an escaped backslash does end it",
             cards("backslash.json", '{"Note": "C:\\\\", // a comment\n "EVOnlineSpillStep": 2}\n'), 1,
             "backslash.json:1:18: a comment, which JSON does not allow\n", False),
            ("--step 0 exports nothing", ["--step", "0"], 0,
             "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported\n", True),
            ("datacards with step 0, alike", cards("zero.json", '{"EVOnlineSpillStep": 0}\n'), 0,
             "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported\n", True),
            ("an event the spill does not have", ["--spill", "3", "--event", "9"], 1,
             "ev-export: spill 3 has 2 events (0 to 1), so no event 9 to export\n", True),
            ("a missing input", [self.path("missing.jsonl")], 1,
             "ev-export: cannot open %s: No such file or directory\n" % self.path("missing.jsonl"), False),
            ("no input that opens", [self.path("a.jsonl"), self.dir], 1,
             "ev-export: none of the inputs can be opened: %s: No such file or directory; %s: is a folder\n"
             % (self.path("a.jsonl"), self.dir), False),
            ("a dangling link as the output folder", ["--dest", "link"], 1,
             "ev-export: cannot write into the output folder link: link is a symbolic link to %s, which does not "
             "exist\n" % self.path("gone"), False),
            ("a dangling link on the way to it", ["--dest", "link/sub"], 1,
             "ev-export: cannot write into the output folder link/sub: link is a symbolic link to %s, which does "
             "not exist\n" % self.path("gone"), False),
        ]
        for name, args, status, told, made in cases:
            with self.subTest(name):
                dest = "out-" + name.replace(" ", "-").replace("/", "")
                if "--dest" not in args:
                    args = ["--dest", dest] + args
                inputs = [] if any(a.endswith(".jsonl") or a == self.dir for a in args) else [good]
                result = run(args + inputs, cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(told, result.stderr)
                self.assertEqual(os.path.isdir(self.path(dest)), made, listing(self.dir))
                if status == 0:
                    self.assertIn(" read, ", result.stdout)
        self.assertFalse(os.path.exists(self.path("gone")))

    def test_one_event_reads_the_lines_before_it_as_a_whole_run_does(self):
        spills = self.write("spills.jsonl", "{}\n" + lines(spill(3)))
        whole = run(["--dest", "whole", spills], cwd=self.dir)
        one = run(["--dest", "one", "--spill", "3", "--event", "0", spills], cwd=self.dir)
        told = spills + ":1: the line is no spill: it has none of the keys"
        for result in (whole, one):
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn(told, result.stderr)
            self.assertIn("2 spills read, 1 failed, 1 exported", result.stdout)
        self.assertEqual(one.stderr, whole.stderr)

    def test_folders_that_cannot_be_made_or_written_are_told_alike(self):
        # Root writes into any folder: the command runs as nobody then.
        user = NOBODY if os.geteuid() == 0 else None
        good = self.write("good.jsonl", lines(spill(3)))
        os.chmod(self.dir, 0o755)
        os.chmod(good, 0o644)
        os.makedirs(self.path("ro"), 0o555)
        os.chmod(self.path("ro"), 0o555)
        told = {}
        for dest in ("ro", "ro/sub"):
            with self.subTest(dest):
                result = subprocess.run([binary(), "--dest", dest, good], cwd=self.dir, env=clean_environment(),
                                        user=user, capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")  # stopped before the run, so no closing line
                told[dest] = result.stderr
        self.assertEqual(told["ro"], "ev-export: cannot write into the output folder ro: Permission denied\n")
        self.assertEqual(told["ro/sub"], "ev-export: cannot write into the output folder ro/sub: Permission denied\n")
        self.assertEqual(listing(self.path("ro")), [])


if __name__ == "__main__":
    unittest.main()
