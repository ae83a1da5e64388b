#!/usr/bin/env python3
"""Writes plausible reconstructed spills, one JSON document a line.

Each physics spill holds muons that cross TOF0 and TOF1, helix through both
trackers in their 4 T solenoid field, and reach TOF2; some events miss
detectors. A start-of-run and an end-of-run document frame the physics spills.
The output depends on the options alone: the same seed gives the same bytes.

    generate_sample.py > data/sample/spills.jsonl
    generate_sample.py --spills 100 --events 100 --seed 7 -o big.jsonl
"""

import argparse
import json
import math
import os
import random
import sys

# Detector placement: mm, global frame, beam along +z.
TOF_Z = (5000.0, 12500.0, 21000.0)
TOF_BAR_PITCH = (40.0, 60.0, 60.0)  # width of the scintillator bars of each station
TOF_HALF_WIDTH = 300.0
TRACKER_ORIGIN_Z = (13908.0, 18804.0)  # station 1 of tracker 0 and of tracker 1
STATION_LOCAL_Z = (0.0, 300.25, 600.5, 900.75, 1201.0)
TRACKER_RADIUS = 175.0
FIELD_TESLA = 4.0
PLANE_ANGLES = tuple(math.radians(a) for a in (0.0, 120.0, 240.0))  # fibre measurement directions
PLANE_DZ = (-0.65, 0.0, 0.65)  # plane offsets within a station
FIBRE_PITCH = 1.4945  # mm per channel

DEFAULT_SEED = 20240
DEFAULT_RUN = 1862

# (kind, weight): which detectors an event reaches.
EVENT_KINDS = (
    ("full", 70),
    ("no_tof2", 8),          # the muon decays between tracker 1 and TOF2
    ("upstream_only", 7),    # lost before the downstream tracker
    ("tof_only", 5),         # no tracker readout
    ("tracker_only", 5),     # no TOF readout
    ("empty", 5),            # a trigger with nothing reconstructed
)


def r3(value):
    return round(value, 3)


def vector(x, y, z):
    return {"x": r3(x), "y": r3(y), "z": r3(z)}


class Helix:
    """A muon's path in the solenoid, as the tracker-0 frame describes it.

    phi = (dsdz * z_local + sz_c) / radius, with z_local measured from
    station 1 of tracker 0; the same helix continues through tracker 1.
    """

    def __init__(self, rng):
        self.pz = rng.uniform(160.0, 240.0)  # MeV/c
        pt = rng.uniform(8.0, 50.0)  # MeV/c
        self.radius = pt / (0.3 * FIELD_TESLA)  # mm
        self.dsdz = -pt / self.pz  # a positive muon turns clockwise seen from upstream
        reach = TRACKER_RADIUS - self.radius - 15.0
        centre_r = reach * math.sqrt(rng.random())
        centre_phi = rng.uniform(0.0, 2.0 * math.pi)
        self.xc = centre_r * math.cos(centre_phi)
        self.yc = centre_r * math.sin(centre_phi)
        self.sz_c = self.radius * rng.uniform(0.0, 2.0 * math.pi)

    def phase(self, z):
        return (self.dsdz * (z - TRACKER_ORIGIN_Z[0]) + self.sz_c) / self.radius

    def position(self, z):
        phi = self.phase(z)
        return (self.xc + self.radius * math.cos(phi), self.yc + self.radius * math.sin(phi), z)

    def momentum(self, z):
        phi = self.phase(z)
        return (-self.pz * self.dsdz * math.sin(phi), self.pz * self.dsdz * math.cos(phi), self.pz)

    def fitted(self, rng, tracker):
        """The helical-track parameters a fit in the given tracker would find.

        The fit's radius carries an error; the phase at station 1 and its rate
        follow from the path itself, so the fitted helix stays on the points.
        """
        radius = rng.gauss(self.radius, 0.2)
        phase = self.phase(TRACKER_ORIGIN_Z[tracker]) % (2.0 * math.pi)
        return {"circle_x0": r3(rng.gauss(self.xc, 0.2)), "circle_y0": r3(rng.gauss(self.yc, 0.2)),
                "radius": r3(radius), "dsdz": round(self.dsdz * radius / self.radius * rng.gauss(1.0, 0.001), 6),
                "line_sz_c": r3(radius * phase)}


def tof_bar_centre(value, pitch):
    value = max(-TOF_HALF_WIDTH + 1.0, min(TOF_HALF_WIDTH - 1.0, value))
    return -TOF_HALF_WIDTH + pitch * (math.floor((value + TOF_HALF_WIDTH) / pitch) + 0.5)


def tof_point(station, x, y):
    pitch = TOF_BAR_PITCH[station]
    return {"global_pos_x": tof_bar_centre(x, pitch), "global_pos_y": tof_bar_centre(y, pitch),
            "global_pos_z": TOF_Z[station]}


def tof_points(rng, helix, stations):
    """One space point per station the muon reaches; now and then a noise hit first."""
    entry = helix.position(TRACKER_ORIGIN_Z[0])
    start = (rng.gauss(entry[0], 35.0), rng.gauss(entry[1], 35.0))
    exit_z = TRACKER_ORIGIN_Z[1] + STATION_LOCAL_Z[-1]
    exit_point = helix.position(exit_z)
    exit_p = helix.momentum(exit_z)
    drift = 0.3 * (TOF_Z[2] - exit_z) / exit_p[2]  # the fringe field takes back most of the transverse momentum
    points = {}
    for station in stations:
        if station == 2:
            x, y = exit_point[0] + drift * exit_p[0], exit_point[1] + drift * exit_p[1]
        else:
            t = (TOF_Z[station] - TOF_Z[0]) / (TRACKER_ORIGIN_Z[0] - TOF_Z[0])
            x, y = start[0] + t * (entry[0] - start[0]), start[1] + t * (entry[1] - start[1])
        hits = []
        if rng.random() < 0.1:
            hits.append(tof_point(station, rng.uniform(-280.0, 280.0), rng.uniform(-280.0, 280.0)))
        hits.append(tof_point(station, x, y))
        points["tof%d" % station] = hits
    return {"tof_space_points": points}


def station_z(tracker, station):
    return TRACKER_ORIGIN_Z[tracker] + STATION_LOCAL_Z[station - 1]


def fit_line(zs, values):
    """Least-squares value = a + b * z."""
    n = len(zs)
    mz = sum(zs) / n
    mv = sum(values) / n
    b = sum((z - mz) * (v - mv) for z, v in zip(zs, values)) / sum((z - mz) ** 2 for z in zs)
    return mv - b * mz, b


def tracker_data(rng, helix, tracker, event):
    """Appends one tracker's clusters, space points, tracks and both track fits to event."""
    points = []
    for station in range(1, 6):
        x, y, z = helix.position(station_z(tracker, station))
        points.append((station, rng.gauss(x, 0.4), rng.gauss(y, 0.4), z))
    for station, x, y, z in points:
        for plane, angle in enumerate(PLANE_ANGLES):
            u = x * math.cos(angle) + y * math.sin(angle)
            event["clusters"].append({
                "tracker": tracker, "station": station, "plane": plane,
                "alpha": round(u / FIBRE_PITCH * 2.0) / 2.0,
                "position": vector(x, y, z + PLANE_DZ[plane])})
    for station, x, y, z in points:
        event["spacepoints"].append({"tracker": tracker, "station": station, "position": vector(x, y, z)})
    if rng.random() < 0.1:  # a ghost from crossing noise fibres
        station = rng.randint(1, 5)
        event["spacepoints"].append({"tracker": tracker, "station": station,
                                     "position": vector(rng.uniform(-120, 120), rng.uniform(-120, 120),
                                                        station_z(tracker, station))})

    track_points = []
    for station in range(1, 6):
        z = station_z(tracker, station)
        x, y, _ = helix.position(z)
        px, py, pz = helix.momentum(z)
        track_points.append({
            "tracker": tracker, "station": station, "plane": 0,
            "position": vector(rng.gauss(x, 0.2), rng.gauss(y, 0.2), z),
            "momentum": vector(rng.gauss(px, 0.5), rng.gauss(py, 0.5), rng.gauss(pz, 1.0))})
    event["tracks"].append({"tracker": tracker, "track_points": track_points})

    zs = [p[3] for p in points]
    x0, mx = fit_line(zs, [p[1] for p in points])
    y0, my = fit_line(zs, [p[2] for p in points])
    event["straight_pr_tracks"].append({"tracker": tracker, "x0": r3(x0), "mx": round(mx, 6),
                                        "y0": r3(y0), "my": round(my, 6)})

    reference = helix.position(TRACKER_ORIGIN_Z[tracker])
    fit = {"tracker": tracker}
    fit.update(helix.fitted(rng, tracker))
    fit["reference_position"] = vector(reference[0], reference[1], 0.0)
    event["helical_pr_tracks"].append(fit)


def recon_event(rng, kind):
    if kind == "empty":
        return {}
    helix = Helix(rng)
    event = {}
    tof_stations = {"full": (0, 1, 2), "no_tof2": (0, 1), "upstream_only": (0, 1),
                    "tof_only": (0, 1), "tracker_only": ()}[kind]
    trackers = {"full": (0, 1), "no_tof2": (0, 1), "upstream_only": (0,),
                "tof_only": (), "tracker_only": (0, 1)}[kind]
    if tof_stations:
        event["tof_event"] = tof_points(rng, helix, tof_stations)
    if trackers:
        scifi = {"clusters": [], "spacepoints": [], "straight_pr_tracks": [],
                 "helical_pr_tracks": [], "tracks": []}
        for tracker in trackers:
            tracker_data(rng, helix, tracker, scifi)
        event["sci_fi_event"] = scifi
    return event


def pick_kind(rng):
    roll = rng.uniform(0.0, sum(weight for _, weight in EVENT_KINDS))
    for kind, weight in EVENT_KINDS:
        roll -= weight
        if roll < 0.0:
            return kind
    return EVENT_KINDS[0][0]


def spills(physics_spills, events_per_spill, seed, run):
    """Yields the documents: start of run, the physics spills 1..N, end of run."""
    rng = random.Random(seed)
    yield {"daq_event_type": "start_of_run", "run_number": run, "spill_number": 0}
    for number in range(1, physics_spills + 1):
        events = []
        for index in range(events_per_spill):
            # The first event always has every detector, so that it can be shown.
            kind = "full" if number == 1 and index == 0 else pick_kind(rng)
            events.append(recon_event(rng, kind))
        yield {"daq_event_type": "physics_event", "run_number": run, "spill_number": number,
               "recon_events": events}
    yield {"daq_event_type": "end_of_run", "run_number": run, "spill_number": physics_spills + 1,
           "recon_events": None}


def non_negative(text):
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError("must not be negative: %s" % text)
    return value


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--spills", type=non_negative, default=10, help="physics spills (default 10)")
    parser.add_argument("--events", type=non_negative, default=5, help="events per physics spill (default 5)")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED, help="random seed (default %d)" % DEFAULT_SEED)
    parser.add_argument("--run", type=int, default=DEFAULT_RUN, help="run number (default %d)" % DEFAULT_RUN)
    parser.add_argument("-o", "--output", default="-", help="output file (default: standard output)")
    args = parser.parse_args(argv)

    out = sys.stdout if args.output == "-" else open(args.output, "w", encoding="utf-8", newline="\n")
    try:
        for document in spills(args.spills, args.events, args.seed, args.run):
            out.write(json.dumps(document, separators=(",", ":"), allow_nan=False))
            out.write("\n")
    finally:
        if out is not sys.stdout:
            out.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The reader stopped (ev-export refused its options, head had enough): nothing is wrong here.
        # What is still buffered for the closed pipe goes nowhere, not into a second traceback.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(1)
