/*
 * Publishes an event by moving its staged file out under the same name, passing false where the
 * gzip form, whose copy must stay, passes true. Publish itself never returns false.
 */
#include "ev-export/forms/HepRepForm.hh"

#include "ev-export/forms/OutputMove.hh"

namespace EvExport {

const FormDescription HepRepForm::kDescription = {"heprep", "DROVEvent_<run>_<spill>_<event>.heprep",
                                                  "one file per event (the default)",
                                                  "one HepRep file per event, as the module writes it"};

bool HepRepForm::Command::Publish(const EventPublishing& event) {
  MoveIntoOutput(event.stagingFolder + "/" + event.name, event.name, false, _place);
  return true;
}

}  // namespace EvExport
