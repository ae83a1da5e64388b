"""The manual pages: clean for the formatters, and holding what each command's --help says, in the
sections a reader looks for."""

import gzip
import os
import re
import shutil
import subprocess
import unittest

from install_support import BUILD_DIR, main

COMMANDS = ("ev-export", "ev-view", "ev-sample")
# An option of a --help: a line at the list's indent that starts with a dash, its name up to a gap.
OPTION_LINE = re.compile(r"^ {1,4}(-[^ ].*?)(?: {2,}\S.*)?$")


def page_source(command):
    with gzip.open(os.path.join(BUILD_DIR, "man", command + ".1.gz"), "rt") as f:
        return f.read()


def rendered(command):
    """The page as a reader sees it, plain text, lines as mandoc fills them."""
    run = subprocess.run(["mandoc", "-T", "utf8", "-O", "width=200"], input=page_source(command), capture_output=True,
                         text=True, check=True, timeout=60)
    return re.sub(r".\x08", "", run.stdout)


def help_text(command):
    return subprocess.run([os.path.join(BUILD_DIR, "bin", command), "--help"], capture_output=True, text=True,
                          check=True, timeout=60).stdout


def words(text):
    return " ".join(text.split())


def section(text, name):
    """The text of one section of a rendered page, up to the next heading."""
    match = re.search(r"^%s\n(.*?)(?=^\S)" % re.escape(name), text + "\nEND", re.MULTILINE | re.DOTALL)
    return match.group(1) if match else ""


def help_options(text):
    """(option, its text) for every option of a --help, the text's lines joined."""
    options, current = [], None
    in_list = False
    for line in text.splitlines():
        match = OPTION_LINE.match(line)
        if match:
            current = [match.group(1).strip(), line[match.end(1):].strip()]
            options.append(current)
            in_list = True
        elif in_list and line.startswith("     ") and current:
            current[1] += " " + line.strip()
        else:
            in_list = False
    return [(name, words(text)) for name, text in options]


def help_examples(text):
    """The examples of a --help's "Examples:" block, a continued line joined to its example."""
    block = re.search(r"^Examples:\n((?:  .*\n?)+)", text, re.MULTILINE)
    if not block:
        return []
    examples, current = [], ""
    for line in block.group(1).splitlines():
        current += line.strip() if not current else " " + line.strip()
        if current.endswith("\\"):
            current = current[:-1].rstrip()
        else:
            examples.append(current)
            current = ""
    return examples


@unittest.skipIf(shutil.which("mandoc") is None, "needs mandoc to lint and render the pages "
                 "(scripts/install-deps.sh test installs it)")
class ManPageTest(unittest.TestCase):
    def test_mandoc_and_groff_find_nothing_to_warn_about(self):
        for command in COMMANDS:
            with self.subTest(command):
                lint = subprocess.run(["mandoc", "-T", "lint", "-W", "style"], input=page_source(command),
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, ""))
                if shutil.which("groff"):
                    groff = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-z"], input=page_source(command),
                                           capture_output=True, text=True, timeout=60)
                    self.assertEqual((groff.returncode, groff.stderr), (0, ""))

    def test_every_option_of_help_is_in_the_page_with_its_text(self):
        for command in COMMANDS:
            options = help_options(help_text(command))
            self.assertGreater(len(options), 3, command)
            page = section(rendered(command), "OPTIONS")
            for name, text in options:
                with self.subTest(command=command, option=name):
                    self.assertRegex(page, r"(?m)^\s+%s(\s|$)" % re.escape(name))
                    self.assertIn(text, words(page))

    def test_each_usage_form_is_a_synopsis_line(self):
        for command in COMMANDS:
            forms = []
            for line in help_text(command).split("\n\n")[0].splitlines():
                form = words(re.sub(r"^\s*usage:\s*", "", line, flags=re.IGNORECASE))
                if form.startswith(command):
                    forms.append(form)
                elif forms:  # a form broken over two lines
                    forms[-1] += " " + form
            synopsis = section(rendered(command), "SYNOPSIS")
            with self.subTest(command):
                self.assertTrue(forms)
                lines = [words(block) for block in re.split(r"\n\s*\n", synopsis) if block.strip()]
                self.assertEqual(lines, forms)

    def test_each_example_of_help_is_an_example_block_of_its_own(self):
        source = page_source("ev-export")
        blocks = [words(b.replace("\\-", "-").replace("\\e", "\\").replace("\\\n", " "))
                  for b in re.findall(r"^\.EX\n(.*?)^\.EE$", source, re.MULTILINE | re.DOTALL)]
        examples = help_examples(help_text("ev-export"))
        self.assertGreater(len(examples), 3)
        self.assertEqual([words(e) for e in examples], [b.replace(" \\ ", " ") for b in blocks][:len(examples)])

    def test_every_page_names_the_others(self):
        for command in COMMANDS:
            with self.subTest(command):
                see_also = section(rendered(command), "SEE ALSO")
                others = sorted(c + "(1)" for c in COMMANDS if c != command)
                self.assertEqual(sorted(re.findall(r"ev-\w+\(1\)", see_also)), others)
                self.assertIn("EXAMPLES", rendered(command))


if __name__ == "__main__":
    main()
