/*
 * Carries out a whole run: loads the datacards, starts the reducer, makes the staging folder, then
 * takes the spills one by one through parsing, export and publishing. A setup step that fails ends
 * the run with status 1 before any spill is read, while a spill that fails is reported and counted
 * inside the callback. What a spill wrote is found by comparing the line taps before and after it
 * and by the names Publish returns.
 */
#include "SpillExport.hh"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Interruption.hh"
#include "OutputStaging.hh"
#include "ReduceCppEVExport.hh"
#include "SpillDocument.hh"
#include "SpillInputs.hh"
#include "WrittenFiles.hh"

namespace EvExport {
namespace {

// Without a file, a step of 5 gives {"EVOnlineSpillStep": 5}. An empty file is refused too, since
// copying no characters sets the fail bit of text.
std::string Datacards(const ExportOptions& options) {
  if (!options.datacardsFile) return "{\"EVOnlineSpillStep\": " + std::to_string(options.step) + "}";
  std::ifstream file(*options.datacardsFile);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file.is_open() || text.fail()) throw std::runtime_error("cannot read the datacards " + *options.datacardsFile);
  return text.str();
}

}  // namespace

SpillExport::SpillExport(const ExportOptions& options, const RunEnvironment& environment, LineTap& progress,
                         LineTap& announcements)
    : _options(options), _environment(environment), _progress(progress), _announcements(announcements) {}

int SpillExport::Run(RunSummary& summary) {
  std::string datacards;
  try {
    datacards = Datacards(_options);
  } catch (const std::exception& e) {
    std::cerr << "ev-export: " << e.what() << std::endl;
    return 1;
  }

  VANT::ReduceCppEVExport reducer;
  try {
    reducer.birth(datacards);
  } catch (const std::exception& e) {
    std::cerr << "ev-export: the datacards were refused: " << e.what() << std::endl;
    return 1;
  }

  // Declared outside the try block so that the folder lasts until Run returns.
  std::unique_ptr<OutputStaging> staging;
  try {
    staging = std::make_unique<OutputStaging>(_environment.dest());
  } catch (const std::exception& e) {
    std::cerr << "ev-export: " << e.what() << std::endl;
    return 1;
  }
  // Has to come before the first spill: it points the exporter at the staging folder instead of
  // the final output folder.
  setenv("EV_DEST_DIR", staging->path().c_str(), 1);
  WrittenFiles written;  // every output file of this run

  ReadSpillInputs(_options.inputs, summary, [&](const SpillLines& lines, const std::string& text, long number) {
    // The taps keep running totals, so this spill's share is the difference from these values.
    const long announcedBefore = _announcements.count();
    const long attemptedBefore = _progress.count();
    bool failed = false;
    int spillNumber = 0;
    try {
      const auto data = ReadSpillDocument(text);
      if (data->GetSpill() != nullptr) spillNumber = data->GetSpill()->GetSpillNumber();
      reducer.process(data.get());
    } catch (const std::exception& e) {
      lines.Report(number, e.what());
      RunEnvironment::RemoveTemporary();
      failed = true;
    }
    // Code under the reducer may swap the streams' buffers and not restore them when it throws.
    _progress.Reattach();
    _announcements.Reattach();

    // Done after a failed export as well, so that files written before the failure are not counted
    // for the next spill.
    std::vector<std::string> moveFailures;
    const auto names = staging->Publish(moveFailures);
    for (const auto& failure : moveFailures) lines.Report(number, failure);
    failed = failed || !moveFailures.empty();
    for (const auto& name : names) {
      if (!written.Add(name)) lines.Report(number, name + " replaces a file written earlier in this run");
    }
    summary.eventsWritten += static_cast<long>(names.size());

    // With 5 events attempted and 3 files moved, the report says "only 3 of 5 events were
    // written". A spill that has already failed has its own report and skips this test.
    const long attempted = _progress.count() - attemptedBefore;
    if (!failed && static_cast<long>(names.size()) < attempted) {
      lines.Report(number, "spill " + std::to_string(spillNumber) + ": only " + std::to_string(names.size()) +
                               " of " + std::to_string(attempted) + " events were written");
      failed = true;
    }
    // A spill that neither failed nor was announced adds to neither count.
    if (failed) {
      ++summary.spillsFailed;
    } else if (_announcements.count() > announcedBefore) {
      ++summary.spillsExported;
    }
    return true;
  });

  reducer.death();
  return summary.allWentThrough() && !Interruption::Requested() ? 0 : 1;
}

}  // namespace EvExport
