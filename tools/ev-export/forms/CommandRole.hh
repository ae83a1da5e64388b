#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/FormText.hh"
#include "ev-export/output/EventFileName.hh"

namespace EvExport {

// Where a run's forms are written.
struct FormPlace {
  std::string destPath;   // the output folder, absolute
  std::string destShown;  // the same as the user gave it, ending in "/", for messages
  std::string runFolder;  // the run's working folder (RunFolder), where its shares of shared files are written
};

// One event of a spill being published in one form.
struct EventPublishing {
  const std::string& name;                    // the event file name
  const std::optional<EventFileName>& event;  // its numbers; none for a name that is no event file
  const std::string& stagingFolder;
  const std::string& formsFolder;
  const std::vector<const FormText*>& texts;  // the texts the worker made of the event, of every form
};

// A form's part in the command, the one road into the output folder: puts
// every exported event into the form, and finishes the run's files at its end.
class CommandRole {
 public:
  virtual ~CommandRole() = default;

  // Puts the event into the form. False when it is not there for want of
  // what the worker could not make, which the worker told; throws
  // EventForms::FormError when it cannot be put there.
  virtual bool Publish(const EventPublishing& event) = 0;
  // Closes the run's files, at the end of the run; what cannot be done goes to failures.
  virtual void Finish(FormFailures& /*failures*/) {}
};

// The part of a form whose files go into the output folder one by one: all it keeps is where.
class PlacedRole : public CommandRole {
 public:
  explicit PlacedRole(const FormPlace& place) : _place(place) {}

 protected:
  const FormPlace _place;
};

}  // namespace EvExport
