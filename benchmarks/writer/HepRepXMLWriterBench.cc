// Lines per second the writer sustains for one typical event, every line
// flushed to a file as in a real export.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "event-viewer/HepRepXMLWriter.hh"

namespace {

namespace fs = std::filesystem;

// The sign mirrors the stations about z = 0. The last one lies at 350 * 4 + 13.6 = 1413.6, or at
// -1413.6 for a sign of -1.
void writeTrackerPoints(HepRepXMLWriter& w, const char* type, double sign) {
  w.addType(type, 1);
  for (int station = 0; station < 5; ++station) {
    w.addInstance();
    w.addAttValue("Px", 0.01 * station);
    w.addAttValue("Py", -0.02 * station);
    w.addAttValue("Pz", 0.2 + 0.001 * station);
    w.addPrimitive();
    w.addPoint(12.5 * station, -7.25 * station, sign * (350.0 * station + 13.6));
  }
}

// 300 samples 0.01 rad apart span 2.99 rad, just under half a turn, while z climbs to 4.6 * 299 =
// 1375.4. The phase only turns the curve about the axis.
void writeHelix(HepRepXMLWriter& w, double phase) {
  w.addInstance();
  w.addAttValue("LineColor", 1.0, 0.5, 0.0);
  w.addPrimitive();
  for (int i = 0; i < 300; ++i) {
    const double turn = 0.01 * i + phase;
    w.addPoint(150.0 * std::cos(turn), 150.0 * std::sin(turn), 4.6 * i);
  }
}

// One event as the exporter writes it: TOF points, track points with momenta,
// space points with cluster values, straight tracks and two helices; open
// opens the writer's file or text.
template <typename Open>
void writeEvent(HepRepXMLWriter& w, Open open) {
  // The caller chooses the destination, so the file and memory benchmarks time exactly the same
  // sequence of calls.
  open(w);
  w.addType("TOFPoints", 0);
  w.addAttDef("Time", "Time of flight", "Physics", "ns");
  w.addAttValue("DrawAs", "Point");
  w.addAttValue("MarkSize", 4);
  for (const char* station : {"TOF0", "TOF1", "TOF2"}) {
    w.addType(station, 1);
    w.addInstance();
    w.addAttValue("Visibility", true);
    w.addPrimitive();
    w.addPoint(-20.0, 40.0, 5287.2);
  }
  writeTrackerPoints(w, "TKUTrackPoint", -1.0);
  writeTrackerPoints(w, "TKDTrackPoint", 1.0);
  w.addType("TKUSpacePoints", 1);
  for (int i = 0; i < 12; ++i) {
    w.addInstance();
    w.addAttValue("Npe", 11.5 + i);
    w.addAttValue("Channel", 100 + i);
    w.addAttValue("Plane", i % 3);
    w.addPrimitive();
    // Five z values repeat over the twelve points: for i = 7, z is 15062 + 350 * 2 = 15762.
    w.addPoint(3.0 * i, -1.5 * i, 15062.0 + 350.0 * (i % 5));
  }
  w.addType("TKUStraightTracks", 1);
  for (int track = 0; track < 2; ++track) {
    w.addInstance();
    w.addAttValue("DrawAs", "Line");
    w.addPrimitive();
    w.addPoint(10.0 * track, 5.0, 13000.0);
    w.addPoint(10.0 * track + 40.0, 15.0, 16000.0);
  }
  w.addType("HelicalTracks", 1);
  writeHelix(w, 0.0);
  writeHelix(w, 1.5);
  // Closing belongs to the event, since the next iteration opens the same writer again.
  w.close();
}

// Counts newline characters, so an unterminated last line would not be included.
std::size_t linesIn(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

void BM_WriteTypicalEvent(benchmark::State& state) {
  std::string folder = (fs::temp_directory_path() / "heprep-bench-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, which is why folder is a mutable string. Each run
  // gets a folder of its own.
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const std::string file = folder + "/event.heprep";
  HepRepXMLWriter writer;
  for (auto _ : state) writeEvent(writer, [&](HepRepXMLWriter& w) { w.open(file.c_str()); });
  // Read back after the timed loop, so counting costs the benchmark nothing.
  const std::size_t lines = linesIn(file);
  // Items are lines, so the reported items per second are lines per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.counters["lines_per_event"] = static_cast<double>(lines);
  fs::remove_all(folder);
}
BENCHMARK(BM_WriteTypicalEvent)->Unit(benchmark::kMicrosecond);

// The same event written into memory, as ev-export writes it: no flush, no file.
void BM_WriteTypicalEventInMemory(benchmark::State& state) {
  // Writer and text live across iterations. The count below takes text to hold a single event, so
  // openInMemory has to start it afresh each time.
  HepRepXMLWriter writer;
  GrowingText text;
  for (auto _ : state) writeEvent(writer, [&](HepRepXMLWriter& w) { w.openInMemory(text); });
  const auto lines = static_cast<std::size_t>(std::count(text.view().begin(), text.view().end(), '\n'));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.counters["lines_per_event"] = static_cast<double>(lines);
}
BENCHMARK(BM_WriteTypicalEventInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
