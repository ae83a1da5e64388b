#pragma once

#include <cstddef>
#include <deque>
#include <map>

#include "event-forms/HepRepArchive.hh"
#include "ev-export/output/OpenedOnce.hh"
#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// The heprep.zip archives a run writes, one per run number
// (DROVEvents_<run>.heprep.zip in the output folder), each event file an
// entry, by spill and event number. The worker makes the gzip copy an entry is
// read from; the command queues the entries with the spill each came from. An
// entry counts as written only once a commit has written it, and a failed
// commit drops the entries of the spills that wait. A spill is done with once
// none of its entries waits.
class ZipForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit ZipForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Make(SpillMaking& spill) const override;

  bool WritesAtCommit() const override { return true; }
  bool Publish(const EventPublishing& event, FormNotes& notes, Commits& commits) override;
  bool Waiting(long spill) const override { return _waiting.count(spill) != 0; }
  // Commits every archive.
  void Finish(FormNotes& notes, Commits& commits) override;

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

  const FormPlace _place;
  std::map<int, Archive> _archives;  // by run number
  std::map<long, long> _waiting;     // spill -> its entries waiting in any archive
};

}  // namespace EvExport
