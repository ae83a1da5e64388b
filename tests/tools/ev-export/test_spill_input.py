"""The spill lines as ev-export reads them: numbers to the last bit, gzip and standard input,
blank lines and byte-order marks, and what a line that is no spill is told."""

import gzip
import json
import os
import re
import subprocess

from evexport_support import RUN, FolderTest, binary, clean_environment, event, lines, listing, run, spill

SUMMARY = re.compile(r"^ev-export: (\d+) spills? read, (?:(\d+) failed, )?(\d+) exported, (?:(\d+) skipped, )?"
                     r"(\d+) events? written", re.M)
SCHEMA = os.path.join(os.environ.get("EV_BUILD_DIR", ""), "share", "reducecppevexport", "schema",
                      "spill.schema.json")


def counts(result):
    """(read, failed, exported, skipped) of the summary line."""
    found = SUMMARY.findall(result.stdout)
    if len(found) != 1:
        raise AssertionError("no single summary line in:\n" + result.stdout + result.stderr)
    read, failed, exported, skipped, _ = found[0]
    return int(read), int(failed or 0), int(exported), int(skipped or 0)


def contents(folder):
    """Every file of the folder and its bytes."""
    found = {}
    for name in listing(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


class InputTest(FolderTest):

    def export(self, name, args, stdin=None):
        """Runs ev-export into the folder out-NAME with the bytes stdin on standard input."""
        dest = self.path("out-" + name)
        result = subprocess.run([binary(), "--quiet", "--dest", dest] + args, cwd=self.dir, env=clean_environment(),
                                input=stdin, capture_output=True, timeout=120)
        return subprocess.CompletedProcess(result.args, result.returncode, result.stdout.decode(),
                                           result.stderr.decode()), dest

    def write_bytes(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)


class NumbersTest(InputTest):
    """A number of many digits is exported as the double it names, whichever reader reads the line."""

    def test_numbers_of_many_digits_export_as_their_shortest_twin(self):
        # Each with its shortest form, the same double; the first three were exported as 0.
        numbers = [("123.4567890123456789", "123.45678901234568"),
                   ("0.12345678901234567890", "0.12345678901234568"),
                   ("12345678901234567890.5", "1.2345678901234567e+19"),
                   ("-0.5686977290797514910105361156E+4", "-5686.977290797515"),
                   ("1.000000000000000111022302462515654042363166809082031251", "1.0000000000000002"),
                   ("4.9e-324", "5e-324"),
                   ("123456789012345678901234567890", "1.2345678901234568e+29")]
        for written, shortest in numbers:
            self.assertEqual(float(written), float(shortest))

        def line(number, extra=""):
            """A spill whose TOF0 point and track point carry the number; extra goes in front of its keys."""
            text = json.dumps(spill(1, events=1))
            for key in ('"global_pos_x": 1.0', '"global_pos_y": 2.0', '"x": 30.0', '"y": 20.0'):
                self.assertIn(key, text)
                text = text.replace(key, key.split(":")[0] + ": " + number)
            return "{" + extra + text[1:] + "\n"

        for written, shortest in numbers:
            with self.subTest(written):
                # A repeated key that nobody reads leaves the line to jsoncpp.
                forms = {"shortest": line(shortest), "many-digits": line(written),
                         "many-digits-by-jsoncpp": line(written, '"note": 1, "note": 2, ')}
                exported = {}
                for name, text in forms.items():
                    result, dest = self.export(name + "-" + written, [self.write(name + ".jsonl", text)])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(counts(result), (1, 0, 1, 0))
                    exported[name] = contents(dest)
                self.assertEqual(len(exported["shortest"]), 1)
                self.assertEqual(exported["many-digits"], exported["shortest"])
                self.assertEqual(exported["many-digits-by-jsoncpp"], exported["shortest"])


class GzipTest(InputTest):
    """Gzip data is read by its magic bytes, from a file of any name or from standard input."""

    def test_gzipped_input_exports_as_its_plain_twin(self):
        text = lines(*[spill(n) for n in range(1, 5)]).encode()
        plain = self.write_bytes("spills.jsonl", text)
        packed = gzip.compress(text, mtime=0)
        halves = gzip.compress(text[:len(text) // 3], mtime=0) + gzip.compress(text[len(text) // 3:], mtime=0)
        cases = [("a .gz file", [self.write_bytes("spills.jsonl.gz", packed)], None),
                 ("gzip under a plain name", [self.write_bytes("packed.jsonl", packed)], None),
                 ("two members, as cat joins them", [self.write_bytes("joined.gz", halves)], None),
                 ("gzipped standard input", ["-"], packed),
                 ("plain standard input", ["-"], text)]
        reference, dest = self.export("plain", [plain])
        self.assertEqual(reference.returncode, 0, reference.stderr)
        expected = contents(dest)
        self.assertEqual(len(expected), 8)
        for name, args, stdin in cases:
            with self.subTest(name):
                result, dest = self.export(name.replace(" ", "-").replace(",", ""), args, stdin)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(counts(result), (4, 0, 4, 0))
                self.assertEqual(contents(dest), expected)

    def test_a_damaged_gzip_file_is_named_with_the_last_line_read(self):
        documents = [spill(n) for n in range(1, 41)]
        text = lines(*documents).encode()
        packed = gzip.compress(text, mtime=0)
        # A byte of the deflate data changed, well inside the stream; its trailer's check fails at the latest.
        corrupt = bytearray(packed)
        corrupt[len(packed) // 2] ^= 0xFF
        cases = [("cut short", packed[:len(packed) * 2 // 3], "the gzip data ends early: the file is cut short"),
                 ("corrupt", bytes(corrupt), "the gzip data is corrupt ("),
                 ("no gzip after the first member", packed + b"not gzip\n", "the gzip data is corrupt (")]
        for name, data, reason in cases:
            with self.subTest(name):
                path = self.write_bytes(name.replace(" ", "_") + ".gz", data)
                result, dest = self.export(name.replace(" ", "-"), [path])
                self.assertEqual(result.returncode, 1, result.stderr)
                match = re.search(r"^ev-export: reading %s failed after line (\d+): (.*)$" % re.escape(path),
                                  result.stderr, re.M)
                self.assertIsNotNone(match, result.stderr)
                self.assertIn(reason, match.group(2))
                read = int(match.group(1))
                # Every line before the fault was read and handed on; a line the fault cut is not.
                total, failed, exported, skipped = counts(result)
                self.assertLessEqual(read, 40)
                self.assertEqual((total, skipped), (read, 0))
                self.assertEqual(failed + exported, read)
                self.assertEqual(len(contents(dest)), 2 * exported)
                if name != "corrupt":
                    # The data before the fault is whole: every line of it is a spill.
                    self.assertGreater(read, 0)
                    self.assertEqual(failed, 0, result.stderr)


class BlankLinesTest(InputTest):
    """A line of white space alone is blank, whatever the white space; a byte-order mark is passed over.
    The count of spill lines that bounds --jobs reads the lines the same way."""

    def test_white_space_lines_are_blank_and_counted_alike_everywhere(self):
        one, two = json.dumps(spill(1)), json.dumps(spill(2))
        bom = "\ufeff"
        cases = [
            # (name, text, spill lines)
            ("the last line without its line end", one + "\n" + two, 2),
            ("form feed and vertical tab", one + "\n\f\n\v\n \t\r\n" + two + "\n", 2),
            ("a no-break space and wide spaces", one + "\n\u00a0\n\u2003\u3000\n" + two + "\n", 2),
            ("a byte-order mark alone", one + "\n" + bom + "\n" + two + "\n", 2),
            ("a byte-order mark before the first spill", bom + one + "\n" + two + "\n", 2),
            ("files joined with cat, each with its mark", bom + one + "\n" + bom + two + "\n", 2),
            ("a last line of blanks without its line end", one + "\n" + two + "\n\u00a0 ", 2),
            ("a line of a visible character is a spill line", one + "\n" + two + "\n\u00a0x\n", 3),
        ]
        for name, text, spill_lines in cases:
            with self.subTest(name):
                path = self.write_bytes(name.replace(" ", "_") + ".jsonl", text.encode())
                result, _ = self.export(name.replace(" ", "-"), ["--jobs", "3", path])
                failed = spill_lines - 2
                self.assertEqual(counts(result), (spill_lines, failed, 2, 0), result.stderr)
                self.assertEqual(result.returncode, 1 if failed else 0, result.stderr)
                # --jobs is bounded by the spill lines counted beforehand: the same number.
                if spill_lines < 3:
                    self.assertIn("ev-export: warning: --jobs 3 is more than the %d spill lines to export, so %d "
                                  "workers are started" % (spill_lines, spill_lines), result.stderr)
                else:
                    self.assertNotIn("warning", result.stderr)
                # The shards deal out the same lines: together they read each once.
                shards = [self.export(name.replace(" ", "-") + "-shard%d" % i, ["--shard", "%d/2" % i, path])[0]
                          for i in range(2)]
                self.assertEqual(sum(counts(r)[0] for r in shards), spill_lines)

    def test_a_fault_after_a_byte_order_mark_keeps_its_column(self):
        path = self.write_bytes("marked.jsonl", ("\ufeff" + '{"run_number": }' + "\n").encode())
        result, _ = self.export("marked", [path])
        self.assertEqual(result.returncode, 1)
        # Column 19 of the file's bytes, of which the mark takes three.
        self.assertIn(path + ":1:19: Syntax error", result.stderr)


class LineMessagesTest(InputTest):
    """A line that is no spill, or breaks the spill format, says so and points to the installed schema."""

    def test_a_line_that_is_no_spill_is_told_what_is_wrong(self):
        self.assertTrue(os.path.isfile(SCHEMA), SCHEMA)
        no_alpha = spill(3)
        del no_alpha["recon_events"][0]["sci_fi_event"]["tracks"][0]["track_points"][0]["momentum"]
        path = self.write("spills.jsonl", lines({}, {"run": RUN, "spill": 2}, no_alpha, {"run_number": 1.0},
                                                spill(1)))
        result, _ = self.export("messages", [path])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(counts(result), (5, 4, 1, 0))
        no_spill = ("the line is no spill: it has none of the keys daq_event_type, run_number, spill_number and "
                    "recon_events; see " + SCHEMA)
        self.assertEqual(result.stderr.splitlines(), [
            path + ":1: " + no_spill,
            path + ":2: " + no_spill,
            path + ":3: recon_events[0].sci_fi_event.tracks[0].track_points[0].momentum is missing; see " + SCHEMA,
            path + ":4: run_number is not an integer; see " + SCHEMA])
