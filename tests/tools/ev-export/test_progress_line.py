"""The progress line: drawn on a terminal (standard error a pseudo-terminal here), rewritten in place,
never left behind, never mixed into other lines; absent with --quiet and when standard error is no
terminal."""

import fcntl
import gzip
import os
import pty
import re
import struct
import subprocess
import termios
import unittest

from evexport_support import SAMPLE, FolderTest, binary, clean_environment, lines, reaped, spill

PROGRESS = re.compile(r"ev-export: (\d+)(?: of (about )?(\d+))? spills?, (\d+) events?(?:, ([\d.]+) spills/s)?"
                      r"(?:, ([^,]+) left)?$")
SUMMARY = re.compile(r"^ev-export: \d+ spills? read, .* in \d+\.\d\d s$")
CLEAR_TO_END = "\x1b[K"


def render(raw):
    """The lines a terminal shows after raw: a line start goes back to the first column, clearing to
    the end of the line removes what follows the cursor."""
    screen, column, i = [""], 0, 0
    while i < len(raw):
        if raw.startswith(CLEAR_TO_END, i):
            screen[-1] = screen[-1][:column]
            i += len(CLEAR_TO_END)
            continue
        c = raw[i]
        if c == "\r":
            column = 0
        elif c == "\n":
            screen.append("")
            column = 0
        else:
            line = screen[-1].ljust(column)
            screen[-1] = line[:column] + c + line[column + 1:]
            column += 1
        i += 1
    return screen[:-1] if screen[-1] == "" else screen


def drawn(raw):
    """Every progress line drawn: each text between a line start and a clearing to its end."""
    return [m.group(1) for m in re.finditer(r"\r([^\r\n]*)\x1b\[K", raw) if m.group(1)]


class ProgressLineTest(FolderTest):

    def on_terminal(self, args, stdin_text=None, stdout_too=True, columns=200, env=None):
        """Runs the command with standard error (and standard output, unless stdout_too is false) on a
        pseudo-terminal of the given width; returns (status, what the terminal got, what the pipe got)."""
        main, secondary = pty.openpty()
        fcntl.ioctl(secondary, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        process = subprocess.Popen([binary()] + args, cwd=self.dir, env=env or clean_environment(),
                                   stdin=subprocess.PIPE if stdin_text is not None else subprocess.DEVNULL,
                                   stdout=secondary if stdout_too else subprocess.PIPE, stderr=secondary)
        os.close(secondary)
        raw = b""
        with reaped(process):
            if stdin_text is not None:
                process.stdin.write(stdin_text.encode())
                process.stdin.close()
            while True:
                try:
                    chunk = os.read(main, 65536)
                except OSError:  # the terminal's last writer is gone
                    break
                if not chunk:
                    break
                raw += chunk
            piped = process.stdout.read().decode() if not stdout_too else ""
            process.wait(timeout=120)
        os.close(main)
        return process.returncode, raw.decode(), piped

    def test_on_a_terminal_the_line_tells_the_run_and_leaves_only_the_closing_line(self):
        cases = [("one process", []), ("two workers", ["--jobs", "2"])]
        for name, args in cases:
            with self.subTest(name):
                status, raw, _ = self.on_terminal(args + ["--dest", "out-%d" % len(args), SAMPLE])
                self.assertEqual(status, 0, raw)
                progress = drawn(raw)
                self.assertTrue(progress, raw)
                for text in progress:
                    figures = PROGRESS.match(text)
                    self.assertIsNotNone(figures, text)
                    done, _, total, events = figures.group(1, 2, 3, 4)
                    self.assertIsNotNone(total, text)  # a file: of how many is known
                    self.assertLessEqual(int(done), int(total))
                    self.assertLessEqual(int(events), 50)
                    if int(done) > 0:
                        self.assertIsNotNone(figures.group(6), text)  # the time left
                # Erased before the closing line: the terminal shows that line alone.
                screen = render(raw)
                self.assertEqual(len(screen), 1, screen)
                self.assertRegex(screen[0], SUMMARY)
                self.assertIn("12 spills read, 10 exported, 2 skipped, 50 events written", screen[0])

    def test_a_shard_is_told_of_its_own_part(self):
        # Forty spills of one size: the shard takes twenty of them.
        spills = self.write("spills.jsonl", lines(*[spill(n) for n in range(10, 50)]))
        status, raw, _ = self.on_terminal(["--shard", "0/2", "--dest", "out", spills])
        self.assertEqual(status, 0, raw)
        progress = drawn(raw)
        self.assertTrue(progress, raw)
        for text in progress:
            total = int(PROGRESS.match(text).group(3))
            self.assertTrue(18 <= total <= 22, text)
        self.assertIn("20 spills read, 20 exported", render(raw)[0])

    def test_messages_come_out_whole_with_the_line_erased_before_them(self):
        spills = self.write("spills.jsonl", lines(*[spill(n) for n in range(1, 40)]) + "not a spill\n" +
                            lines(*[spill(n) for n in range(40, 80)]))
        status, raw, _ = self.on_terminal(["--dest", "out", spills])
        self.assertEqual(status, 1, raw)
        self.assertTrue(drawn(raw), raw)
        screen = render(raw)
        self.assertEqual(screen[0], spills + ":40:1: Syntax error: value, object or array expected.")
        self.assertRegex(screen[1], SUMMARY)
        self.assertEqual(len(screen), 2, screen)

    def test_from_standard_input_the_total_is_not_told(self):
        status, raw, _ = self.on_terminal(["--dest", "out", "-"], stdin_text=lines(*[spill(n) for n in range(1, 6)]))
        self.assertEqual(status, 0, raw)
        progress = drawn(raw)
        self.assertTrue(progress, raw)
        for text in progress:
            figures = PROGRESS.match(text)
            self.assertIsNotNone(figures, text)
            self.assertIsNone(figures.group(3), text)  # no total
            self.assertIsNone(figures.group(6), text)  # so no time left

    def test_a_compressed_file_is_measured_by_its_stored_bytes(self):
        # Numbers that do not repeat, so that the file stays larger than what the reader reads ahead.
        random = __import__("random").Random(3)
        documents = []
        for n in range(1, 301):
            document = spill(n, events=1)
            document["recon_events"][0]["noise"] = [random.random() for _ in range(800)]
            documents.append(document)
        path = self.path("spills.jsonl.gz")
        with gzip.open(path, "wt") as f:
            f.write(lines(*documents))
        self.assertGreater(os.path.getsize(path), 1 << 20)
        status, raw, _ = self.on_terminal(["--dest", "out", path])
        self.assertEqual(status, 0, raw)
        figures = [PROGRESS.match(text).group(1, 3) for text in drawn(raw)]
        # Past half the run, the stored bytes read tell the total to within a sixth, from the start
        # (what the reader takes in ahead makes the first figures low), and they never run out early,
        # as the decompressed text's bytes would, twice the file's.
        late = [(int(done), total) for done, total in figures if int(done) >= 150]
        self.assertTrue(late, figures)
        for done, total in late:
            self.assertIsNotNone(total, figures)
            self.assertTrue(250 <= int(total) <= 350, figures)
        self.assertIn("300 spills read, 300 exported, 300 events written", render(raw)[-1])

    def test_the_line_never_wraps_on_a_narrow_terminal(self):
        status, raw, _ = self.on_terminal(["--dest", "out", SAMPLE], columns=40)
        self.assertEqual(status, 0, raw)
        progress = drawn(raw)
        self.assertTrue(progress, raw)
        for text in progress:
            self.assertLess(len(text), 40, text)
            self.assertTrue(text.startswith("ev-export: "), text)

    def test_no_line_with_quiet_or_when_standard_error_is_no_terminal(self):
        cases = [("quiet", ["--quiet"], None), ("a terminal that cannot redraw", [], clean_environment(TERM="dumb"))]
        for name, args, env in cases:
            with self.subTest(name):
                status, raw, _ = self.on_terminal(args + ["--dest", "out", SAMPLE], env=env)
                self.assertEqual(status, 0, raw)
                self.assertNotIn(CLEAR_TO_END, raw)
                self.assertEqual(len(render(raw)), 1)
        # Standard output on the terminal, standard error to a pipe (as with 2>log).
        main, secondary = pty.openpty()
        result = subprocess.run([binary(), "--dest", "piped", SAMPLE], cwd=self.dir, env=clean_environment(),
                                stdout=secondary, stderr=subprocess.PIPE, timeout=120)
        os.close(secondary)
        os.close(main)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        # Neither on a terminal: the streams hold exactly what they held before there was a line.
        result = subprocess.run([binary(), "--dest", "plain", SAMPLE], cwd=self.dir, env=clean_environment(),
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.stderr, "")
        self.assertRegex(result.stdout, r"\Aev-export: 12 spills read, 10 exported, 2 skipped, 50 events written "
                                        r"to plain/ in \d+\.\d\d s\n\Z")


if __name__ == "__main__":
    unittest.main()
