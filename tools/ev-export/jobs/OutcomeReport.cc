#include "OutcomeReport.hh"

#include <iostream>
#include <utility>

#include "SpillLines.hh"

namespace EvExport {

void OutcomeReport::Note(std::string message) {
  _notes.emplace(_next + pending(), std::move(message));
  PrintNotes();
}

void OutcomeReport::Add(SpillOutcome outcome) {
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

void OutcomeReport::Report(const SpillOutcome& outcome, const SpillSource& source) {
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

void OutcomeReport::PrintNotes() {
  for (auto note = _notes.begin(); note != _notes.end() && note->first <= _next; note = _notes.erase(note)) {
    std::cerr << note->second << std::endl;
  }
}

}  // namespace EvExport
