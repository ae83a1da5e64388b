#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "OutputPublisher.hh"
#include "RunFolder.hh"
#include "RunSummary.hh"
#include "SpillOutcome.hh"

namespace EvExport {

// Where a spill came from, for messages.
struct SpillSource {
  std::string input;
  long line = 0;
};

// Takes the outcomes of the exports in input order, whatever order they come
// in: passes on what each export wrote, publishes its files through the
// publisher (the one road into the output folder) and counts the spill as
// exported, skipped or failed. A spill whose archive entries still wait for a
// commit counts as exported; should the commit fail, it counts as failed.
class OutcomeReport {
 public:
  OutcomeReport(const RunFolder& folder, OutputPublisher& publisher, RunSummary& summary)
      : _folder(folder), _publisher(publisher), _summary(summary) {}

  // The spill numbered sequence is handed over; its outcome will follow.
  void Expect(long sequence, SpillSource source) { _sources.emplace(sequence, std::move(source)); }
  // Spills handed over and not yet reported.
  long pending() const { return static_cast<long>(_sources.size()); }

  // A message that follows every spill handed over before it, and precedes the rest.
  void Note(std::string message);
  // Reports the outcome, and those held back for it, once every spill before it is reported.
  void Add(SpillOutcome outcome);
  // Has the publisher finish its forms, once every outcome is reported, and
  // counts what that wrote.
  void Finish();

 private:
  void Report(const SpillOutcome& outcome, const SpillSource& source);
  // Takes in which spills' archive entries were written, or lost.
  void Settle(const OutputPublisher::Published& published);
  void PrintNotes();

  const RunFolder& _folder;          // not owned
  OutputPublisher& _publisher;       // not owned
  RunSummary& _summary;              // not owned
  std::multimap<long, std::string> _notes;  // by the spill they precede
  std::map<long, SpillSource> _sources;     // of the spills handed over and not yet reported
  std::map<long, SpillOutcome> _waiting;    // outcomes that came before an earlier spill's
  long _next = 0;                           // the spill to report next
  std::set<long> _awaitingArchive;          // spills counted as exported whose archive entries wait
};

}  // namespace EvExport
