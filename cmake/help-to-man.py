#!/usr/bin/env python3
"""Writes a command's manual page from its own --help, so that the page never drifts from it.

    help-to-man.py --command PROGRAM --name NAME --summary TEXT --version TEXT
                   [--sections FILE] --output PAGE.1

The help is read as blocks separated by blank lines: the usage lines (each a form of
SYNOPSIS), prose paragraphs (DESCRIPTION), the option list (each option a tagged
paragraph, its continuation lines joined, a list nested in its text kept as a list),
"Examples:" (each example, with its continued lines, an example block of its own) and
any other "Heading:" block (a section of that name; "Exit status" is EXIT STATUS).
FILE holds hand-written sections (.SH ...) placed where a manual page keeps them.
"""

import argparse
import re
import subprocess
import textwrap

# Where each section goes; sections not named here come before SEE ALSO.
ORDER = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"]
LAST = ["SEE ALSO"]
HEADING = re.compile(r"^([A-Za-z][A-Za-z ]*):\s*(.*)$")
OPTION = re.compile(r"^(\s+)(-\S.*?)(?:\s{2,}(\S.*))?$")
TERM_AND_TEXT = re.compile(r"^(\s+)(\S.*?)\s{2,}(\S.*)$")


def roff(text):
    """Plain text as roff: backslashes and minus signs kept, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def filled(text):
    """Text as roff lines of at most 80 bytes, which roff fills again as it likes."""
    return "\n".join(roff(line) for line in textwrap.wrap(text, 72, break_on_hyphens=False,
                                                          break_long_words=False)) or "\\&"


def indent(line):
    return len(line) - len(line.lstrip(" "))


def blocks(help_text):
    current = []
    for line in help_text.expandtabs().splitlines():
        if line.strip():
            current.append(line.rstrip())
        elif current:
            yield current
            current = []
    if current:
        yield current


def synopsis(block, command):
    forms = []
    for line in block:
        form = re.sub(r"^\s*(usage:)?\s*", "", line, flags=re.IGNORECASE)
        if form.startswith(command):
            forms.append(form[len(command):].strip())
        elif forms:  # a form broken over two lines
            forms[-1] += " " + form
    return "".join(".SY %s\n%s\n.YS\n" % (roff(command), filled(args)) for args in forms)


def tagged_list(lines):
    """Lines of "TERM  text" (the text going on in deeper lines) as tagged paragraphs; a deeper
    "TERM  text" inside an item's text is a list nested in it."""
    items = []  # [term, [text lines], [nested lines]]
    text_column = None
    for line in lines:
        column = indent(line)
        is_term = items == [] or column <= indent(items[-1][3])
        if is_term:
            match = OPTION.match(line) or TERM_AND_TEXT.match(line)
            term, text = (match.group(2), match.group(3)) if match else (line.strip(), None)
            items.append([term, [text] if text else [], [], line])
            text_column = line.index(text) if text else None
        elif items[-1][2] or (text_column is not None and column > text_column and TERM_AND_TEXT.match(line)):
            items[-1][2].append(line)
        else:
            if text_column is None:
                text_column = column
            items[-1][1].append(line.strip())
    out = []
    for term, text, nested, _ in items:
        out.append(".TP\n.B %s\n%s\n" % (roff(term.strip()), filled(" ".join(text))))
        if nested:
            out.append(".RS\n%s.RE\n" % tagged_list(nested))
    return "".join(out)


def examples(lines):
    out, current = [], []
    for line in lines:
        current.append(line.strip() if not current else line.rstrip())
        if not line.endswith("\\"):
            out.append(".PP\n.EX\n%s\n.EE\n" % "\n".join(roff(l) for l in current))
            current = []
    if current:
        out.append(".PP\n.EX\n%s\n.EE\n" % "\n".join(roff(l) for l in current))
    return "".join(out)


def paragraph(lines):
    return ".PP\n%s\n" % filled(" ".join(line.strip() for line in lines))


def sections_of_help(help_text, command):
    sections = {}

    def add(name, text):
        sections[name] = sections.get(name, "") + text

    for block in blocks(help_text):
        first = block[0]
        heading = HEADING.match(first) if indent(first) == 0 else None
        if re.match(r"^\s*usage:", first, re.IGNORECASE):
            add("SYNOPSIS", synopsis(block, command))
        elif heading and heading.group(1).lower() in ("options", "arguments") and not heading.group(2):
            add("OPTIONS", tagged_list(block[1:]))
        elif heading and heading.group(1).lower() == "examples" and not heading.group(2):
            add("EXAMPLES", examples(block[1:]))
        elif heading and heading.group(1).lower() == "exit status":
            rest = ([heading.group(2)] if heading.group(2) else []) + block[1:]
            listed = [line for line in rest if indent(line) > 0]
            add("EXIT STATUS", tagged_list(rest) if listed and len(listed) == len(rest) else paragraph(rest))
        elif heading and not heading.group(2) and all(indent(line) > 0 for line in block[1:]):
            add(heading.group(1).upper(), tagged_list(block[1:]))
        elif indent(first) > 0 and first.lstrip().startswith("-"):
            add("OPTIONS", tagged_list(block))
        else:
            add("DESCRIPTION", paragraph(block))
    return sections


def hand_written(path):
    sections, name = {}, None
    with open(path) as f:
        for line in f:
            if line.startswith(".SH "):
                name = line[4:].strip().strip('"')
                sections[name] = ""
            elif name is not None:
                sections[name] += line
    return sections


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True, help="the program whose --help is read")
    parser.add_argument("--name", required=True, help="the command's name, as users type it")
    parser.add_argument("--summary", required=True, help="the line of the NAME section")
    parser.add_argument("--version", required=True, help="the version named in the page's footer")
    parser.add_argument("--date", required=True, help="the date in the page's footer")
    parser.add_argument("--sections", help="file of hand-written sections")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    help_text = subprocess.run([args.command, "--help"], check=True, capture_output=True, text=True).stdout
    sections = sections_of_help(help_text, args.name)
    if "SYNOPSIS" not in sections:
        parser.error("%s --help has no usage line to make the SYNOPSIS of" % args.command)
    sections["NAME"] = "%s \\- %s\n" % (roff(args.name), roff(args.summary))
    if args.sections:
        for name, text in hand_written(args.sections).items():
            sections[name] = sections.get(name, "") + text
    known = ORDER + LAST
    names = [n for n in ORDER if n in sections] + [n for n in sections if n not in known] + \
            [n for n in LAST if n in sections]
    with open(args.output, "w") as page:
        page.write('.TH %s 1 %s "%s %s" "User Commands"\n' % (args.name.upper(), args.date, args.name, args.version))
        for name in names:
            # A section opens a paragraph of its own: a first .PP would be one too many.
            text = sections[name][len(".PP\n"):] if sections[name].startswith(".PP\n") else sections[name]
            page.write(".SH %s\n%s" % (name if " " not in name else '"%s"' % name, text))


if __name__ == "__main__":
    main()
