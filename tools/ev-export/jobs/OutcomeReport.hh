#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ev-export/command/RunSummary.hh"
#include "ev-export/exporting/SpillOutcome.hh"
#include "ev-export/output/FullDiskWatch.hh"
#include "ev-export/output/OutputPublisher.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

// Where a spill came from, for messages.
struct SpillSource {
  std::string input;
  long line = 0;
};

// Takes the outcomes of the exports in input order, whatever order they come
// in: passes on what each export wrote, publishes its files through the
// publisher (the one road into the output folder) and counts the spill as
// exported, skipped or failed.
//
// A failure on a full disk (or quota) stops the run: it is told once, naming
// the output folder and the cause, and that spill and every one after it fail
// without a word and keep no file; the caller reads no more spills.
class OutcomeReport {
 public:
  // destShown: the output folder's name in messages.
  OutcomeReport(const RunFolder& folder, OutputPublisher& publisher, RunSummary& summary, std::string destShown)
      : _folder(folder),
        _publisher(publisher),
        _summary(summary),
        _destShown(std::move(destShown)),
        _disk(folder.path()) {}

  // Whether the run stops, its disk full.
  bool stopped() const { return _disk.full(); }

  // The spill numbered sequence is handed over; its outcome will follow.
  void Expect(long sequence, SpillSource source) { _sources.emplace(sequence, std::move(source)); }
  // Spills handed over and not yet reported.
  long pending() const { return static_cast<long>(_sources.size()); }

  // A message that follows every spill handed over before it, and precedes the rest.
  void Note(std::string message);
  // Reports the outcome, and those held back for it, once every spill before it is reported.
  void Add(SpillOutcome outcome);
  // Has the publisher finish its forms, once every outcome is reported, and
  // tells what that could not do.
  void Finish();

 private:
  void Report(const SpillOutcome& outcome, const SpillSource& source);
  void PrintNotes();
  // Whether a spill that failed (or not), with the errno of each failure
  // (0 when it carries none), stops the run: true once the disk is found
  // full, which is then told.
  bool StopsHere(bool failed, const std::vector<int>& errors);

  const RunFolder& _folder;                 // not owned
  OutputPublisher& _publisher;              // not owned
  RunSummary& _summary;                     // not owned
  std::multimap<long, std::string> _notes;  // by the spill they precede
  std::map<long, SpillSource> _sources;     // of the spills handed over and not yet reported
  std::map<long, SpillOutcome> _waiting;    // outcomes that came before an earlier spill's
  long _next = 0;                           // the spill to report next
  const std::string _destShown;
  FullDiskWatch _disk;  // looked at when a spill fails
};

}  // namespace EvExport
