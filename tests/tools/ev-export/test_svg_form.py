"""ev-export --format svg: a quick-look picture per event, judged as XML and by the pixels that
Debian's rsvg-convert renders of it."""

import os
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from evexport_support import (BUNDLED, RUN, SAMPLE, FolderTest, clean_environment, event, lines, listing,
                              output_name, run)
from png_pixels import read_png

if shutil.which("rsvg-convert") is None:
    print("rsvg-convert (Debian's librsvg2-bin) is not installed: the pictures cannot be rendered; skipped")
    sys.exit(77)

SVG = "{http://www.w3.org/2000/svg}"
# The page's two frames, in pixels (left, top, right, bottom), and where the legend begins.
FRAMES = ((20, 56, 780, 496), (800, 56, 1180, 496))
LEGEND_TOP = 570
# The HepRep file's colours.
COLOURS = {"track": (255, 0, 0), "TOF point": (0, 255, 255), "track point": (255, 255, 0),
           "space point": (255, 76, 0)}


def full_event(tof_x=1.0):
    """Every kind of item: a TOF0 point, a track point, a space point, a straight and a helical track."""
    e = event()
    e["tof_event"]["tof_space_points"]["tof0"][0]["global_pos_x"] = tof_x
    sci_fi = e["sci_fi_event"]
    sci_fi["spacepoints"] = [{"tracker": 0, "station": 3, "position": {"x": -90.0, "y": -60.0, "z": 14508.0}}]
    sci_fi["straight_pr_tracks"] = [{"tracker": 0, "x0": 20.0, "mx": 0.01, "y0": 100.0, "my": -0.05}]
    return e


def picture_spill(*events):
    return {"daq_event_type": "physics_event", "run_number": RUN, "spill_number": 1, "recon_events": list(events)}


def near(pixel, colour, tolerance=40):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def in_frames(x, y):
    return any(left <= x < right and top <= y < bottom for left, top, right, bottom in FRAMES)


class SvgFormTest(FolderTest):

    def export(self, documents, name="out", forms="heprep,svg"):
        spills = self.write(name + ".jsonl", lines(*documents))
        result = run(["--quiet", "--format", forms, "--dest", self.path(name), spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path(name)

    def render(self, svg):
        png = svg[:-len(".svg")] + ".png"
        # The renderer is not ours: keep the sanitizer runtime the suite may preload out of it.
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        subprocess.run(["rsvg-convert", "--output", png, svg], check=True, timeout=60, env=env)
        width, height, rows = read_png(png)
        self.assertEqual((width, height), (1200, 620), "the page's size")
        return rows

    def coloured(self, rows):
        """For each colour of the file, the pixels of that colour: (x, y) pairs."""
        found = {name: [] for name in COLOURS}
        for y, row in enumerate(rows):
            for x in range(len(row) // 3):
                pixel = row[3 * x:3 * x + 3]
                for name, colour in COLOURS.items():
                    if near(pixel, colour):
                        found[name].append((x, y))
        return found

    def test_every_event_has_its_picture_and_the_heprep_files_stay_as_they_are(self):
        plain = run(["--quiet", "--dest", self.path("plain"), SAMPLE], cwd=self.dir)
        pictured = run(["--quiet", "--format", "heprep,svg", "--dest", self.path("svg"), SAMPLE], cwd=self.dir)
        self.assertEqual(pictured.returncode, 0, pictured.stderr)
        self.assertEqual(pictured.stderr, plain.stderr)
        hepreps = [n for n in listing(self.path("svg")) if n.endswith(".heprep")]
        self.assertEqual(hepreps, listing(self.path("plain")))
        self.assertEqual(sorted(n for n in listing(self.path("svg")) if n.endswith(".svg")),
                         sorted(n[:-len(".heprep")] + ".svg" for n in hepreps))
        for name in hepreps:
            with open(self.path("plain", name), "rb") as a, open(self.path("svg", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
            root = ElementTree.parse(self.path("svg", name[:-len(".heprep")] + ".svg")).getroot()
            self.assertEqual(root.tag, SVG + "svg")
            run_number, spill_number, event_number = name[len("DROVEvent_"):-len(".heprep")].split("_")
            self.assertEqual(root.find(SVG + "title").text,
                             "DROV run %s, spill %s, event %s" % (run_number, spill_number, event_number))
            self.assertIn("event " + event_number, " ".join(t.text for t in root.iter(SVG + "text")))

    def test_the_items_are_drawn_in_the_files_colours_inside_their_frames(self):
        empty = {"tof_event": None, "sci_fi_event": None}
        out = self.export([picture_spill(full_event(), empty)])
        full = self.coloured(self.render(os.path.join(out, "DROVEvent_%d_1_0.svg" % RUN)))
        nothing = self.coloured(self.render(os.path.join(out, "DROVEvent_%d_1_1.svg" % RUN)))
        for name in COLOURS:
            with self.subTest(name):
                drawn = [p for p in full[name] if in_frames(*p)]
                # Each item in both views: a cross or a box is some tens of pixels, a track some hundreds.
                self.assertGreater(len(drawn), 40, "%s: drawn in the frames" % name)
                self.assertEqual([p for p in full[name] if not in_frames(*p) and p[1] < LEGEND_TOP], [],
                                 "%s: nothing outside the frames but the legend" % name)
                self.assertEqual([p for p in nothing[name] if in_frames(*p)], [],
                                 "%s: an event no detector saw shows none" % name)
                self.assertTrue(any(p[1] >= LEGEND_TOP for p in nothing[name]), "%s: in the legend" % name)

    def test_straight_and_helical_fits_are_told_apart(self):
        out = self.export([picture_spill(full_event())])
        root = ElementTree.parse(os.path.join(out, "DROVEvent_%d_1_0.svg" % RUN)).getroot()
        fits = [line for line in root.iter(SVG + "polyline") if line.get("stroke") == "#ff0000"]
        dashed = [line for line in fits if line.get("stroke-dasharray")]
        solid = [line for line in fits if not line.get("stroke-dasharray")]
        # One straight and one helical track, each in both views.
        self.assertEqual((len(solid), len(dashed)), (2, 2))
        self.assertTrue(all(len(line.get("points").split()) > 100 for line in dashed), "the helix's samples")
        self.assertTrue(all(len(line.get("points").split()) == 2 for line in solid), "the straight track's ends")

    def test_the_picture_changes_with_the_event_and_only_with_it(self):
        first = self.export([picture_spill(full_event(tof_x=1.0))], name="first")
        again = self.export([picture_spill(full_event(tof_x=1.0))], name="again")
        moved = self.export([picture_spill(full_event(tof_x=-150.0))], name="moved")
        name = "DROVEvent_%d_1_0.svg" % RUN
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(again, name), "rb") as b:
            self.assertEqual(a.read(), b.read(), "the same event gives the same picture")
        before, after = self.render(os.path.join(first, name)), self.render(os.path.join(moved, name))
        changed = [y for y in range(len(before)) if before[y] != after[y]]
        self.assertTrue(changed, "a TOF point moved by 15 cm shows")
        self.assertTrue(all(56 <= y < 496 for y in changed), "only inside the frames")

    def test_svg_goes_with_every_other_form_and_over_workers(self):
        documents = [picture_spill(full_event(), full_event(tof_x=50.0))]
        alone = self.export(documents, name="alone", forms="svg")
        workers = self.path("workers")
        spills = self.write("workers.jsonl", lines(*documents))
        result = run(["--quiet", "--jobs", "2", "--format", "heprep,heprep.zip,phoenix,svg", "--dest", workers,
                      spills], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(listing(alone), ["DROVEvent_%d_1_0.svg" % RUN, "DROVEvent_%d_1_1.svg" % RUN])
        for name in listing(alone):
            with open(os.path.join(alone, name), "rb") as a, open(os.path.join(workers, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        self.assertIn(output_name(1, 1), listing(workers))


if __name__ == "__main__":
    unittest.main()
