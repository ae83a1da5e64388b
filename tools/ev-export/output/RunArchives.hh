#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "HepRepArchive.hh"
#include "OpenedOnce.hh"

namespace EvExport {

// The heprep.zip archives a run writes, one per run number
// (DROVEvents_<run>.heprep.zip in the output folder), with the spill each
// waiting entry came from: an entry counts as written only once a commit has
// written it, and a failed commit drops the entries of the spills that wait.
// A spill is done with once none of its entries waits.
class RunArchives {
 public:
  explicit RunArchives(std::string destPath) : _destPath(std::move(destPath)) {}

  // What the commits of a call did.
  struct Commits {
    long written = 0;                   // entries written that count as events written
    std::vector<long> lost;             // spills whose waiting entries a failed commit dropped
    std::vector<std::string> failures;  // one message for each failed commit
  };

  // Queues the entry name of the event file, read from gzipCopy at the
  // commit, for spill; counted: whether it counts as an event written once
  // committed. Commits when the archive's rule says so. False, with why, when
  // the entry is refused (it is then not queued).
  bool Add(int run, long spill, const std::string& name, const std::string& gzipCopy, bool counted,
           Commits& commits, std::string& why);
  // Whether entries of the spill wait for a commit.
  bool Waiting(long spill) const { return _waiting.count(spill) != 0; }
  // Commits every archive.
  void CommitAll(Commits& commits);

 private:
  struct Entry {
    long spill;
    bool counted;
  };
  struct Archive {
    OpenedOnce<EventForms::HepRepArchive> file;
    std::deque<Entry> waiting;  // as the archive's own waiting entries, in order
  };

  // The run's archive, opened at its first use.
  Archive& Of(int run);
  // The first count waiting entries were written.
  void Written(Archive& archive, std::size_t count, Commits& commits);
  // The waiting entries were dropped by a failed commit, told by failure.
  void Dropped(Archive& archive, const std::string& failure, Commits& commits);

  std::string _destPath;
  std::map<int, Archive> _archives;  // by run number
  std::map<long, long> _waiting;     // spill -> its entries waiting in any archive
};

}  // namespace EvExport
