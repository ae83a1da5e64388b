#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/FormText.hh"
#include "ev-export/forms/SpillEvents.hh"

namespace EvExport {

// One spill's event files as its export left them, and what the forms make of
// them in a worker, beside the export.
class SpillMaking {
 public:
  SpillMaking(std::string stagingFolder, std::string formsFolder, const std::vector<std::string>& names,
              const SpillDrawing& drawing)
      : stagingFolder(std::move(stagingFolder)), formsFolder(std::move(formsFolder)), names(names), drawing(drawing) {}

  const std::string stagingFolder;        // the event files the export wrote
  const std::string formsFolder;          // where a form leaves the files it made, for the command to publish
  const std::vector<std::string>& names;  // the event files, in the order exported; not owned
  const SpillDrawing& drawing;            // the events as the export drew them; not owned

  // Texts that travel to the command with the spill's outcome.
  std::vector<FormText> texts;

  // One failure for each thing that could not be made, each told once (AddOnce).
  void Fail(EventForms::FormError failure) { AddOnce(_failures, std::move(failure)); }
  const FormFailures& failures() const { return _failures; }

 private:
  FormFailures _failures;
};

}  // namespace EvExport
