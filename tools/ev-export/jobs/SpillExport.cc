#include "SpillExport.hh"

#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "InProcessRunner.hh"
#include "Interruption.hh"
#include "OutputPublisher.hh"
#include "RunFolder.hh"
#include "SpillInputs.hh"
#include "WorkerPool.hh"

namespace EvExport {
namespace {

// Where a spill came from, for messages.
struct SpillSource {
  std::string input;
  long line = 0;
};

// Takes the outcomes of the exports in input order: passes on what each
// export wrote, publishes its files and counts the spill.
class OutcomeReport {
 public:
  OutcomeReport(const RunFolder& folder, OutputPublisher& publisher, RunSummary& summary)
      : _folder(folder), _publisher(publisher), _summary(summary) {}

  void Expect(long sequence, SpillSource source) { _sources.emplace(sequence, std::move(source)); }
  // How far the outcomes in hand run ahead of those reported.
  long pending() const { return static_cast<long>(_sources.size()); }

  // A message that follows every spill handed over before it, and precedes the rest.
  void Note(std::string message) {
    _notes.emplace(_next + pending(), std::move(message));
    PrintNotes();
  }

  void Add(SpillOutcome outcome) {
    const long sequence = outcome.sequence;
    _waiting.emplace(sequence, std::move(outcome));
    for (auto next = _waiting.find(_next); next != _waiting.end(); next = _waiting.find(_next)) {
      Report(next->second, _sources.at(_next));
      _sources.erase(_next);
      _waiting.erase(next);
      ++_next;
      PrintNotes();
    }
  }

 private:
  void Report(const SpillOutcome& outcome, const SpillSource& source) {
    for (const auto& chunk : outcome.output) (chunk.stream == 1 ? std::cout : std::cerr) << chunk.text << std::flush;
    bool failed = outcome.failed;
    if (failed) std::cerr << outcome.error.At(source.input, source.line) << std::endl;

    const std::string staging = _folder.SpillFolder(outcome.sequence);
    OutputPublisher::Published published;
    if (outcome.filesKept) {
      published = _publisher.Publish(staging);
    } else {
      RunFolder::Remove(staging);
    }
    for (const auto& failure : published.failures) ReportLine(source.input, source.line, failure);
    failed = failed || !published.failures.empty();
    for (const auto& name : published.replaced) {
      ReportLine(source.input, source.line, name + " replaces a file written earlier in this run");
    }
    const auto written = static_cast<long>(published.files.size());
    _summary.eventsWritten += written;
    if (!failed && written < outcome.attempted) {
      ReportLine(source.input, source.line,
                 "spill " + std::to_string(outcome.spillNumber) + ": only " + std::to_string(written) + " of " +
                     std::to_string(outcome.attempted) + " events were written");
      failed = true;
    }
    if (failed) {
      ++_summary.spillsFailed;
    } else if (outcome.announced) {
      ++_summary.spillsExported;
    } else {
      ++_summary.spillsSkipped;
    }
  }

  void PrintNotes() {
    for (auto note = _notes.begin(); note != _notes.end() && note->first <= _next; note = _notes.erase(note)) {
      std::cerr << note->second << std::endl;
    }
  }

  const RunFolder& _folder;
  OutputPublisher& _publisher;
  RunSummary& _summary;
  std::multimap<long, std::string> _notes;  // by the spill they precede
  std::map<long, SpillSource> _sources;   // of the spills handed over and not yet reported
  std::map<long, SpillOutcome> _waiting;  // outcomes that came before an earlier spill's
  long _next = 0;                         // the spill to report next
};

}  // namespace

SpillExport::SpillExport(const ExportOptions& options, const RunEnvironment& environment, std::string datacards,
                         LineTap& progress, LineTap& announcements)
    : _options(options),
      _environment(environment),
      _datacards(std::move(datacards)),
      _progress(progress),
      _announcements(announcements) {}

int SpillExport::Run(RunSummary& summary) {
  const int jobs = _options.jobs == 0 ? WorkerPool::AvailableCores() : _options.jobs;
  std::unique_ptr<RunFolder> folder;
  std::unique_ptr<SpillRunner> runner;
  try {
    folder = std::make_unique<RunFolder>(_environment.destPath());
    if (jobs == 1) {
      runner = std::make_unique<InProcessRunner>(_datacards, *folder, _progress, _announcements);
    } else {
      runner = std::make_unique<WorkerPool>(jobs, WorkerPool::Setup{_datacards, folder.get(), _options.quiet});
    }
  } catch (const std::exception& e) {
    std::cerr << "ev-export: " << e.what() << std::endl;
    return 1;
  }
  OutputPublisher publisher(_environment.destPath(), _environment.dest());
  OutcomeReport report(*folder, publisher, summary);
  // Outcomes held for an earlier, slower spill: bounded, so that memory stays flat.
  const long window = 16L * jobs;

  try {
    long sequence = 0;
    SpillOutcome outcome;
    ReadSpillInputs(_environment.inputs(), _options.shard, summary,
                    [&](const SpillLines& lines, const std::string& text, long number) {
                      report.Expect(sequence, {lines.name(), number});
                      runner->Take(sequence++, text);
                      // Room for the next spill before its line is read, so a line read is a line exported.
                      while (!runner->CanTake() || report.pending() >= window) {
                        if (!runner->Next(outcome, true, -1)) break;
                        report.Add(std::move(outcome));
                      }
                      // While a writer keeps the next line waiting, what is done is published.
                      while (!lines.ready() && runner->Next(outcome, true, lines.fd())) report.Add(std::move(outcome));
                      return true;
                    },
                    [&](const std::string& message) { report.Note(message); });
    // Every spill handed over ends, even after an interruption: its files are kept.
    while (runner->Next(outcome, false, -1)) report.Add(std::move(outcome));
  } catch (const std::exception& e) {
    // The workers cannot be waited for: they are told to stop, and the spills they had fail.
    std::cerr << "ev-export: " << e.what() << std::endl;
    summary.spillsFailed += report.pending();
  }
  runner.reset();
  return summary.allWentThrough() && !Interruption::Requested() ? 0 : 1;
}

}  // namespace EvExport
