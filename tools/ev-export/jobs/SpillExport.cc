#include "ev-export/jobs/SpillExport.hh"

#include <iostream>
#include <memory>
#include <utility>

#include "ev-export/command/Interruption.hh"
#include "ev-export/exporting/InProcessRunner.hh"
#include "ev-export/exporting/WorkerPool.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/input/SpillInputs.hh"
#include "ev-export/jobs/OutcomeReport.hh"
#include "ev-export/jobs/RunProgress.hh"
#include "ev-export/jobs/WorkerCount.hh"
#include "ev-export/output/OutputPublisher.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

SpillExport::SpillExport(const ExportOptions& options, const RunEnvironment& environment, std::string datacards,
                         LineTap& standardOutput, LineTap& standardError, StatusLine& status)
    : _options(options),
      _environment(environment),
      _datacards(std::move(datacards)),
      _standardOutput(standardOutput),
      _standardError(standardError),
      _status(status) {}

int SpillExport::Run(RunSummary& summary) {
  std::string capped;
  const int jobs =
      WorkerCount(_options.jobs, WorkerPool::AvailableCores(), _environment.inputs(), _options.shard, capped);
  if (!capped.empty()) std::cerr << "ev-export: warning: " << capped << std::endl;
  std::unique_ptr<RunFolder> folder;
  std::unique_ptr<SpillRunner> runner;
  try {
    folder = std::make_unique<RunFolder>(_environment.destPath());
    for (const StaleRunFolder& stale : RemoveStaleRunFolders(_environment.destPath())) {
      std::cerr << "ev-export: " << stale.Told(_environment.dest()) << std::endl;
    }
    // One job is one core: nothing beside the export would find a core of its own.
    if (jobs == 1) {
      runner = std::make_unique<InProcessRunner>(_datacards, _options, *folder, _environment.ExportSettings(_options),
                                                 _standardOutput, _standardError);
    } else {
      runner = std::make_unique<WorkerPool>(jobs, _options, _datacards, _environment.ExportSettings(_options), *folder);
    }
  } catch (const std::exception& e) {
    std::cerr << "ev-export: " << e.what() << std::endl;
    return 1;
  }
  OutputPublisher publisher(_environment.destPath(), _environment.dest(), _options.forms, *folder,
                            Interruption::Requested);
  OutcomeReport report(*folder, publisher, summary, _environment.dest());
  // Spills handed over and not yet published: those in hand and at most two
  // finished besides, waiting for an earlier, slower one. So a finished spill
  // is in the output folder a spill or two later, and a kill loses no more.
  const long window = runner->Holds() + 2;
  RunProgress progress(_status, _environment.inputs(), _options.shard ? _options.shard->count : 1);
  const auto add = [&](SpillOutcome outcome) {
    report.Add(std::move(outcome));
    progress.Update(summary);
  };

  try {
    long sequence = 0;
    SpillOutcome outcome;
    ReadSpillInputs(
        _environment.inputs(), _options.shard, summary,
        [&](const SpillLines& lines, const std::string& text, long number) {
          report.Expect(sequence, {lines.name(), number});
          progress.LineRead(lines, text.size());
          runner->Take(sequence++, text);
          // Room for the next spill before its line is read, so a line read is a line exported.
          while (!runner->CanTake() || report.pending() >= window) {
            if (!runner->Next(outcome, true, -1)) break;
            add(std::move(outcome));
          }
          // While a writer keeps the next line waiting, what is done is published.
          while (!lines.ready() && runner->Next(outcome, true, lines.fd())) add(std::move(outcome));
          return !report.stopped();
        },
        [&](const std::string& message) { report.Note(message); });
    if (!Interruption::Requested() && !report.stopped()) progress.InputEnded();
    // Every spill handed over ends, even after an interruption: its files are kept.
    while (runner->Next(outcome, false, -1)) add(std::move(outcome));
  } catch (const std::exception& e) {
    // The workers cannot be waited for: they are told to stop, and the spills they had fail.
    std::cerr << "ev-export: " << e.what() << std::endl;
    summary.spillsFailed += report.pending();
  }
  runner.reset();
  // After an interruption too: the archives hold every event finished.
  report.Finish();
  return summary.allWentThrough() && !Interruption::Requested() ? 0 : 1;
}

}  // namespace EvExport
