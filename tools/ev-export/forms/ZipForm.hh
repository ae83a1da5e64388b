#pragma once

#include <map>
#include <string>
#include <vector>

#include "ev-export/forms/OutputForm.hh"
#include "ev-export/output/OpenedOnce.hh"
#include "event-forms/HepRepArchive.hh"

namespace EvExport {

// The heprep.zip archives a run writes, one per run number
// (DROVEvents_<run>.heprep.zip in the output folder), each event file an
// entry, by spill and event number. The worker makes the gzip copy an entry is
// read from; the command adds each entry to this run's own share of the
// archive, in its working folder, where it counts as written. At the end the
// shares go where the run that joins them finds them (SharedFileJoin).
class ZipForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit ZipForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Make(SpillMaking& spill) const override;

  bool Publish(const EventPublishing& event, FormNotes& notes) override;
  // Seals every share and publishes it.
  void Finish(FormNotes& notes) override;

  // Joins a run's archive at shared with the shares parts into output.
  static void Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output);

 private:
  // This run's share of the run's archive, opened at its first use.
  OpenedOnce<EventForms::HepRepArchive>& ShareOf(int run);

  const FormPlace _place;
  std::map<int, OpenedOnce<EventForms::HepRepArchive>> _shares;  // by run number
};

}  // namespace EvExport
