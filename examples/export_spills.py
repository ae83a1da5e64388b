#!/usr/bin/env python3
"""Exports spills to HepRep files through the _ReduceCppEVExport module.

Drives the reducer as the framework does: birth with the datacards, process
once per spill (each given as a dictionary), death at the end. With the package
installed, from any folder:

    python3 /usr/share/doc/reducecppevexport/examples/export_spills.py \
        /usr/share/reducecppevexport/sample/spills.jsonl --dest python-output

and from the top of a source tree, after make build:

    PYTHONPATH=build/python examples/export_spills.py data/sample/spills.jsonl --dest python-output

EV_DEST_DIR, EV_DETGEOM_FILE, EV_GEOM_HOME and VANT_ROOT_DIR are taken from the
environment; those not set point at the bundled geometry: the source tree's when the
script lies in one, else that of the installation the script is part of.

--format heprep.gz,heprep.zip makes the compressed forms from the files the
module wrote, as ev-export names them; the module's own output is left as it
is. The Phoenix form needs the events' records, which the module does not hand
out: ev-export --format phoenix writes it.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_TREE = os.path.dirname(HERE)
# Installed, the script lies in <prefix>/share/doc/<package>/examples/, the data root in
# <prefix>/share/<package>/, which serves as VANT_ROOT_DIR as a source tree does.
INSTALLED_DATA = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "reducecppevexport")
BUNDLED_SUBDIR = os.path.join("src", "utilities", "event-viewer")
ROOT_DIR = SOURCE_TREE if os.path.isdir(os.path.join(SOURCE_TREE, BUNDLED_SUBDIR)) else INSTALLED_DATA
BUNDLED = os.path.join(ROOT_DIR, BUNDLED_SUBDIR)
FORMS = ("heprep", "heprep.gz", "heprep.zip")
EVENT_FILE = re.compile(r"^DROVEvent_(-?\d+)_(-?\d+)_(\d+)\.heprep$")


def use_default(name, value):
    if not os.environ.get(name):
        os.environ[name] = value


def parse_forms(parser, text):
    forms = text.split(",")
    if "" in forms:
        parser.error("--format needs forms separated by commas, from %s, not '%s'" % (", ".join(FORMS), text))
    for form in forms:
        if form == "phoenix":
            parser.error("--format phoenix: the Phoenix form needs the events' records, which the module does not "
                         "hand out; write it with ev-export --format phoenix")
        if form not in FORMS:
            parser.error("--format: unknown form '%s' (the forms here are %s)" % (form, ", ".join(FORMS)))
        if forms.count(form) > 1:
            parser.error("--format names the form %s twice" % form)
    return set(forms)


def export_order(name):
    """Event files by run, spill and event number, as they were exported."""
    numbers = EVENT_FILE.match(name)
    return (0,) + tuple(int(n) for n in numbers.groups()) if numbers else (1, name)


def replace_atomically(dest, name, write):
    """Writes dest/name through write(file) under a temporary name, then puts it in place whole."""
    with tempfile.NamedTemporaryFile(dir=dest, prefix="." + name + ".", delete=False) as f:
        try:
            write(f)
        except BaseException:
            os.unlink(f.name)
            raise
    os.replace(f.name, os.path.join(dest, name))


class FormWriter:
    """Makes the chosen forms from the files the module wrote for one spill into a staging folder
    of its own: moves the plain files into the output folder, writes their gzip copies, and keeps
    each run's archive entries until the archive is written at the end."""

    def __init__(self, dest, forms):
        self.dest = dest
        self.forms = forms
        self.staging = tempfile.mkdtemp(prefix=".export-spills-", dir=dest)
        self.entries = os.path.join(self.staging, "archive")
        os.mkdir(self.entries)
        self.archived = {}  # run number -> names of its entries, in the order exported

    def spill_folder(self):
        folder = os.path.join(self.staging, "spill")
        os.makedirs(folder, exist_ok=True)
        return folder

    def publish_spill(self):
        folder = self.spill_folder()
        for name in sorted(os.listdir(folder), key=export_order):
            path = os.path.join(folder, name)
            if "heprep.gz" in self.forms:
                with open(path, "rb") as plain:
                    replace_atomically(self.dest, name + ".gz", lambda f: self._gzip(plain, f))
            numbers = EVENT_FILE.match(name)
            if "heprep.zip" in self.forms and numbers:
                shutil.copyfile(path, os.path.join(self.entries, name))
                # A dict as an ordered set: names in the order exported, each once.
                self.archived.setdefault(int(numbers.group(1)), {})[name] = None
            if "heprep" in self.forms:
                os.replace(path, os.path.join(self.dest, name))
            else:
                os.unlink(path)

    def finish(self):
        """Writes each run's archive: its entries of other names kept, those of the same names replaced
        in their place, the new ones after them."""
        for run, names in self.archived.items():
            archive = "DROVEvents_%d.heprep.zip" % run
            replace_atomically(self.dest, archive, lambda f: self._archive(os.path.join(self.dest, archive), names, f))
        shutil.rmtree(self.staging, ignore_errors=True)

    @staticmethod
    def _gzip(plain, target):
        with gzip.GzipFile(filename="", mode="wb", compresslevel=6, fileobj=target, mtime=0) as packed:
            shutil.copyfileobj(plain, packed)

    def _archive(self, existing, names, target):
        new = set(names)
        with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
            if os.path.exists(existing):
                with zipfile.ZipFile(existing) as old:
                    for info in old.infolist():
                        if info.filename in new:
                            archive.write(os.path.join(self.entries, info.filename), info.filename)
                            new.discard(info.filename)
                        else:
                            archive.writestr(info, old.read(info), zipfile.ZIP_DEFLATED)
            for name in names:
                if name in new:
                    archive.write(os.path.join(self.entries, name), name)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Export spills (JSON Lines) to HepRep files.")
    parser.add_argument("spills", help="file of spill documents, one JSON document a line")
    parser.add_argument("--step", type=int, default=1, help="export every N-th physics spill (default 1)")
    parser.add_argument("--dest", help="output folder (default EV_DEST_DIR, else the current folder)")
    parser.add_argument("--format", default="heprep",
                        help="forms, comma-separated: heprep (default), heprep.gz, heprep.zip")
    args = parser.parse_args(argv)
    forms = parse_forms(parser, args.format)

    if args.dest:
        os.makedirs(args.dest, exist_ok=True)
        os.environ["EV_DEST_DIR"] = args.dest
    use_default("VANT_ROOT_DIR", ROOT_DIR)
    use_default("EV_DETGEOM_FILE", os.path.join(BUNDLED, "DetectorGeometry.heprep"))
    use_default("EV_GEOM_HOME", BUNDLED)

    import _ReduceCppEVExport  # after the environment is set: the module reads it at every export

    reducer = _ReduceCppEVExport.ReduceCppEVExport()
    reducer.birth(json.dumps({"EVOnlineSpillStep": args.step}))
    # The module writes the plain files; other forms are made of them, spill by spill. Made only
    # once the module is ready, so that a run that cannot start leaves no staging folder behind.
    writer = None if forms == {"heprep"} else FormWriter(os.environ.get("EV_DEST_DIR") or ".", forms)
    failed = 0
    try:
        with open(args.spills) as spills:
            for number, line in enumerate(spills, 1):
                if not line.strip():
                    continue
                if writer:
                    os.environ["EV_DEST_DIR"] = writer.spill_folder()
                try:
                    reducer.process(json.loads(line))
                except (ValueError, RuntimeError) as error:
                    print("%s:%d: %s" % (args.spills, number, error), file=sys.stderr)
                    failed += 1
                if writer:
                    writer.publish_spill()
    except KeyboardInterrupt:
        # Raised once process returns: the spill in hand was written whole and is published too.
        print("export_spills.py: interrupted; the spills read so far are exported", file=sys.stderr)
        failed += 1
        if writer:
            writer.publish_spill()
    finally:
        if writer:
            writer.finish()
    reducer.death()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
