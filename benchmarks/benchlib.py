"""Shared pieces of the benchmarks: the build's programs, sample spills, timed child processes."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUNDLED = os.path.join(SOURCE_TREE, "src", "utilities", "event-viewer")
BUNDLED_GEOMETRY = os.path.join(BUNDLED, "DetectorGeometry.heprep")
GENERATOR = os.path.join(SOURCE_TREE, "tools", "sample-generator", "generate_sample.py")
EVENTS_PER_SPILL = 100


class Context:
    """One benchmark session: the build folder, a scratch folder and the runs per figure."""

    def __init__(self, build, runs):
        self.build = os.path.abspath(build)
        self.runs = runs
        self.scratch = tempfile.mkdtemp(prefix="ev-bench-")
        self._spills = {}
        self._geometries = {1: BUNDLED_GEOMETRY}
        self._serial = 0

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def program(self, *parts):
        path = os.path.join(self.build, *parts)
        if not os.access(path, os.X_OK):
            sys.exit("benchmarks: %s is missing: build it first (make bench does)" % path)
        return path

    def fresh_folder(self, label):
        self._serial += 1
        path = os.path.join(self.scratch, "%s-%d" % (label, self._serial))
        os.makedirs(path)
        return path

    def spills(self, physics_spills):
        """A file of physics_spills spills of EVENTS_PER_SPILL events, framed by the start and end of run.

        The first 100 spills come from the generator; more are those spills again,
        renumbered, so a long run costs no more to make than a short one.
        """
        if physics_spills not in self._spills:
            base = self._base_spills()
            path = os.path.join(self.scratch, "spills-%d.jsonl" % physics_spills)
            with open(base, encoding="utf-8") as f:
                lines = f.read().splitlines()
            start, physics, end = lines[0], lines[1:-1], lines[-1]
            with open(path, "w", encoding="utf-8", newline="\n") as out:
                out.write(start + "\n")
                for n in range(physics_spills):
                    shift = (n // len(physics)) * len(physics)
                    line = physics[n % len(physics)]
                    out.write(_renumber(line, shift) + "\n")
                out.write(_renumber(end, physics_spills - len(physics)) + "\n")
            self._spills[physics_spills] = path
        return self._spills[physics_spills]

    def _base_spills(self):
        path = os.path.join(self.scratch, "generated.jsonl")
        if not os.path.exists(path):
            subprocess.run([sys.executable, GENERATOR, "--spills", "100", "--events", str(EVENTS_PER_SPILL),
                            "-o", path], check=True)
        return path

    def geometry(self, times):
        """The bundled detector geometry with its content repeated times over, in one root element."""
        if times not in self._geometries:
            with open(BUNDLED_GEOMETRY, encoding="utf-8") as f:
                lines = f.read().splitlines(keepends=True)
            head, body, tail = lines[:2], lines[2:-1], lines[-1:]
            path = os.path.join(self.scratch, "geometry-%dx.heprep" % times)
            with open(path, "w", encoding="utf-8", newline="") as out:
                out.writelines(head + body * times + tail)
            self._geometries[times] = path
        return self._geometries[times]


def _renumber(line, shift):
    if shift == 0:
        return line
    return re.sub(r'"spill_number":(-?\d+)', lambda m: '"spill_number":%d' % (int(m.group(1)) + shift),
                  line, count=1)


def measure(ctx, command, cwd, env=None, stdout=subprocess.DEVNULL):
    """Runs command to its end; returns {"seconds": wall, "cpu": user + system seconds of the command and
    the processes it waited for, "peak_mib": peak resident memory of the command}."""
    result = os.path.join(cwd, "measured.txt")
    with open(os.path.join(cwd, "stderr.txt"), "wb") as err:
        status = subprocess.run([ctx.program("benchmarks", "bin", "bench_peak_memory"), result] + command,
                                cwd=cwd, env=env, stdout=stdout, stderr=err).returncode
    if status != 0:
        with open(os.path.join(cwd, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            sys.exit("benchmarks: %s failed (%d):\n%s" % (" ".join(command), status, f.read()[-2000:]))
    with open(result, encoding="utf-8") as f:
        figures = dict(item.split("=") for item in f.read().split())
    return {"seconds": float(figures["seconds"]), "cpu": float(figures["cpu_seconds"]),
            "peak_mib": int(figures["max_rss_kib"]) / 1024.0}


def run_measured(ctx, command, cwd, env=None, stdout=subprocess.DEVNULL):
    """Runs command to its end; returns (wall seconds, peak resident memory of the command in MiB)."""
    figures = measure(ctx, command, cwd, env, stdout)
    return figures["seconds"], figures["peak_mib"]


def write_floor(ctx, mode, geometry, source, runs):
    """bench_write_floor MODE over the files of source, runs times; returns (wall seconds of each run, write calls
    of a run, bytes of a run, CPU seconds of each run)."""
    dest = ctx.fresh_folder("floor-" + mode)
    command = [ctx.program("benchmarks", "bin", "bench_write_floor"), mode, geometry, source, dest, str(runs)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    seconds = [float(s) for s in re.findall(r"\bseconds=([0-9.]+)", output)]
    cpu = [float(s) for s in re.findall(r"\bcpu_seconds=([0-9.]+)", output)]
    calls = int(re.search(r"write_calls=(\d+)", output).group(1))
    bytes_written = int(re.search(r"bytes=(\d+)", output).group(1))
    shutil.rmtree(dest)
    return seconds, calls, bytes_written, cpu


WRITTEN = re.compile(r"(\d+) events? written to ")


def run_export(ctx, spills, geometry, events, keep=False, options=()):
    """One ev-export run in a fresh folder, with further options if given; returns (seconds,
    peak MiB of its largest process, output folder or None). The events are counted from the
    command's closing line, which counts them in whatever forms --format chose."""
    figures, out = measure_export(ctx, spills, geometry, events, keep, options)
    return figures["seconds"], figures["peak_mib"], out


def measure_export(ctx, spills, geometry, events, keep=False, options=(), build=None):
    """As run_export, with the ev-export of another build if given; returns (the figures of measure,
    output folder or None)."""
    work = ctx.fresh_folder("export")
    out = os.path.join(work, "out")
    exporter = os.path.join(build, "bin", "ev-export") if build else ctx.program("bin", "ev-export")
    command = [exporter, "--quiet", "--dest", out, "--geometry", geometry] + list(options)
    command.append(spills)
    with open(os.path.join(work, "summary.txt"), "w+", encoding="utf-8") as summary:
        figures = measure(ctx, command, work, stdout=summary)
        summary.seek(0)
        written = WRITTEN.search(summary.read())
    if not written or int(written.group(1)) != events:
        sys.exit("benchmarks: ev-export %s did not write %d events" % (" ".join(options), events))
    if keep:
        return figures, out
    shutil.rmtree(work)
    return figures, None


def summary(values):
    """(median, min, max)"""
    return statistics.median(values), min(values), max(values)


def spread(values, fmt="%.3g"):
    median, low, high = summary(values)
    return (fmt + " (min " + fmt + ", max " + fmt + ")") % (median, low, high)


def script_main(doc, run, argv=None, default_runs=3, base_spills=False, baseline=False):
    """The command line of one benchmark script: parse --build, --runs (and
    --base-spills or --baseline where the benchmark takes it), run it, clean up."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--build", default="build-release", help="Release build folder (default build-release)")
    parser.add_argument("--runs", type=int, default=default_runs,
                        help="runs per figure (default %d)" % default_runs)
    if base_spills:
        parser.add_argument("--base-spills", type=int, default=10, help="spills of 100 events to export (default 10)")
    if baseline:
        parser.add_argument("--baseline", help="another build whose ev-export runs beside this one's")
    args = parser.parse_args(argv)
    ctx = Context(args.build, args.runs)
    try:
        if base_spills:
            run(ctx, args.base_spills)
        elif baseline:
            run(ctx, args.baseline and os.path.abspath(args.baseline))
        else:
            run(ctx)
    finally:
        ctx.close()
    return 0
