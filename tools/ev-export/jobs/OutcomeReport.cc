/*
 * Turns export outcomes that arrive in any order into reports in sequence order. Add parks each
 * outcome in _waiting and drains that map for as long as it holds the one numbered _next; Report
 * then passes on the spill's output, publishes or removes its files and counts it. Notes are keyed
 * by the same numbers, so they come out between the right spills. Expect has to come before Add
 * for the same sequence, because the source is looked up by number, and Finish belongs after the
 * last Add.
 */
#include "ev-export/jobs/OutcomeReport.hh"

#include <iostream>
#include <utility>

#include "ev-export/input/SpillLines.hh"

namespace EvExport {
namespace {

// The errno each failure carries, 0 for those that carry none.
std::vector<int> ErrorsOf(const FormFailures& failures) {
  std::vector<int> errors;
  for (const auto& failure : failures) errors.push_back(failure.error());
  return errors;
}

}  // namespace

void OutcomeReport::Note(std::string message) {
  // The sum is the number the next spill handed over will get. With _next at 3 and spills 3 and 4
  // pending, the note is filed under 5 and printed once spill 4 is reported; with nothing pending
  // it is printed at once.
  _notes.emplace(_next + pending(), std::move(message));
  PrintNotes();
}

void OutcomeReport::Add(SpillOutcome outcome) {
  const long sequence = outcome.sequence;
  _waiting.emplace(sequence, std::move(outcome));
  // One arrival can release several: if 1 and 2 came before 0, they wait, and the arrival of 0
  // reports all three here.
  for (auto next = _waiting.find(_next); next != _waiting.end(); next = _waiting.find(_next)) {
    Report(next->second, _sources.at(_next));
    // Erasing the source lowers pending() by one and the step of _next makes up for it, so the
    // number Note files under stays the same.
    _sources.erase(_next);
    _waiting.erase(next);
    ++_next;
    PrintNotes();
  }
}

void OutcomeReport::Report(const SpillOutcome& outcome, const SpillSource& source) {
  const std::string staging = _folder.SpillFolder(outcome.sequence);
  const std::string forms = _folder.FormsFolder(outcome.sequence);
  std::vector<int> errors = ErrorsOf(outcome.formFailures);
  if (outcome.failed) errors.push_back(outcome.error.systemError);
  // Asked before any output is passed on or file published. Once the disk is full this holds for a
  // spill without failures too, so its folders go as well.
  if (StopsHere(!errors.empty(), errors)) {
    RunFolder::Remove(staging);
    RunFolder::Remove(forms);
    ++_summary.spillsFailed;
    return;
  }
  // Flushing each chunk keeps the order between the two streams as the export wrote it.
  for (const auto& chunk : outcome.output) (chunk.stream == 1 ? std::cout : std::cerr) << chunk.text << std::flush;
  bool failed = outcome.failed;
  if (failed) std::cerr << outcome.error.At(source.input, source.line) << std::endl;

  OutputPublisher::Published published;
  if (outcome.filesKept) {
    published = _publisher.Publish(outcome.eventFiles, staging, forms, outcome.formTexts);
  } else {
    RunFolder::Remove(staging);
    RunFolder::Remove(forms);
  }
  const auto written = static_cast<long>(published.events.size());
  _summary.eventsWritten += published.written;
  // What it published is complete and counts; the rest of the spill is lost to the full disk.
  if ((!published.failures.empty() || written < outcome.attempted) && StopsHere(true, ErrorsOf(published.failures))) {
    ++_summary.spillsFailed;
    return;
  }
  for (const auto& failure : outcome.formFailures) ReportLine(source.input, source.line, failure.what());
  for (const auto& failure : published.failures) ReportLine(source.input, source.line, failure.what());
  failed = failed || !outcome.formFailures.empty() || !published.failures.empty();
  for (const auto& name : published.replaced) {
    ReportLine(source.input, source.line, name + " replaces a file written earlier in this run");
  }
  // Only for a spill with no failure told yet, so that a shortfall already explained is not told
  // twice.
  if (!failed && written < outcome.attempted) {
    ReportLine(source.input, source.line,
               "spill " + std::to_string(outcome.spillNumber) + ": only " + std::to_string(written) + " of " +
                   std::to_string(outcome.attempted) + " events were written");
    failed = true;
  }
  // A spill raises exactly one of the three counters, here or at an early return above. One that
  // failed counts as failed even when some of its events were written.
  if (failed) {
    ++_summary.spillsFailed;
  } else if (outcome.announced) {
    ++_summary.spillsExported;
  } else {
    ++_summary.spillsSkipped;
  }
}

void OutcomeReport::Finish() {
  const OutputPublisher::Published published = _publisher.Finish();
  for (const auto& note : published.notes) std::cerr << "ev-export: " << note << std::endl;
  // On a disk found full, a failure to finish is that, told already.
  if (!published.failures.empty() && !StopsHere(true, ErrorsOf(published.failures))) {
    for (const auto& failure : published.failures) std::cerr << "ev-export: " << failure.what() << std::endl;
  }
  // Set even when the failures were not listed above because the disk was full.
  _summary.sharingFailed = _summary.sharingFailed || !published.failures.empty();
}

bool OutcomeReport::StopsHere(bool failed, const std::vector<int>& errors) {
  if (_disk.full()) return true;
  if (!failed) return false;
  _disk.NextSpill();
  bool full = false;
  // The call stands to the left of || so that each errno reaches _disk; the other way round, the
  // first match would skip the rest.
  for (const int error : errors) full = _disk.Check(error) || full;
  // When no errno settles it, or the list is empty, a last check with 0 decides.
  if (!full && !_disk.Check(0)) return false;
  std::string shown = _destShown;
  if (shown.empty() || shown.back() != '/') shown += '/';
  std::cerr << "ev-export: cannot write into " << shown << ": " << _disk.cause()
            << "; the run stops: the spills in hand fail and no more are read" << std::endl;
  return true;
}

void OutcomeReport::PrintNotes() {
  // Notes filed under the same spill keep the order they were given in, as a multimap does. erase
  // returns the following note, which is why the loop has no other step.
  for (auto note = _notes.begin(); note != _notes.end() && note->first <= _next; note = _notes.erase(note)) {
    std::cerr << note->second << std::endl;
  }
}

}  // namespace EvExport
