#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/FormText.hh"
#include "ev-export/output/EventFileName.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// What a form is, for --format, --help and the README's table of forms.
struct FormDescription {
  const char* name;   // as --format takes it
  const char* files;  // the files it makes, as a name pattern
  const char* help;   // what they hold, for --help: lines of at most 44 characters
  const char* holds;  // what they hold, for the README: one line of Markdown
};

// Where a run's forms are written.
struct FormPlace {
  std::string destPath;   // the output folder, absolute
  std::string destShown;  // the same as the user gave it, ending in "/", for messages
  std::string runFolder;  // the run's working folder (RunFolder), where its shares of shared files are written
};

// One spill's event files as its export left them, and what the forms make of
// them in a worker, beside the export.
struct SpillDrawing;

class SpillMaking {
 public:
  SpillMaking(std::string stagingFolder, std::string formsFolder, std::vector<std::string> names,
              const SpillDrawing* drawing)
      : stagingFolder(std::move(stagingFolder)),
        formsFolder(std::move(formsFolder)),
        names(std::move(names)),
        drawing(drawing) {}

  const std::string stagingFolder;       // the event files the export wrote
  const std::string formsFolder;         // where a form leaves the files it made, for the command to publish
  const std::vector<std::string> names;  // the event files, in the order exported
  const SpillDrawing* const drawing;     // the events as the export drew them (SpillEvents.hh); not owned

  // Texts that travel to the command with the spill's outcome.
  std::vector<FormText> texts;

  // One failure for each thing that could not be made, each told once (AddOnce).
  void Fail(EventForms::FormError failure) { AddOnce(_failures, std::move(failure)); }
  const FormFailures& failures() const { return _failures; }

 private:
  FormFailures _failures;
};

// One event of a spill being published in one form.
struct EventPublishing {
  const std::string& name;                    // the event file name
  const std::optional<EventFileName>& event;  // its numbers; none for a name that is no event file
  const std::string& stagingFolder;
  const std::string& formsFolder;
  const std::vector<const FormText*>& texts;  // the texts the worker made of the event, of every form
};

// What publishing one event in a form says besides success or failure.
struct FormNotes {
  std::vector<std::string> notes;     // worth telling, but no failure
  std::vector<std::string> failures;  // one message for each failure; the same message is told once a spill
  void Fail(std::string message);
};

// One output form of the events. Each form is made twice: in a worker, which
// makes what the form needs of each spill beside the export (Prepare, Make),
// and in the command, the one road into the output folder, which publishes
// every event into the form and finishes the run's files (Publish, Finish).
class OutputForm {
 public:
  virtual ~OutputForm() = default;

  virtual const FormDescription& description() const = 0;

  // Whether the worker makes anything of a spill for this form, beside the export.
  virtual bool MakesBesideExport() const { return false; }
  // Reads what Make needs of the run, once, from the settings its exports
  // read, before the first spill is made.
  virtual void Prepare(const EventViewer::EVExportSettings& /*settings*/) {}
  // Makes the form's part of the spill into spill.formsFolder or spill.texts.
  // Safe on another thread than the exports once Prepare has run.
  virtual void Make(SpillMaking& /*spill*/) const {}

  // Puts the event into the form; false when it is not there, with the
  // message in notes unless the worker told it already.
  virtual bool Publish(const EventPublishing& event, FormNotes& notes) = 0;
  // Closes the run's files, at the end of the run.
  virtual void Finish(FormNotes& /*notes*/) {}
};

}  // namespace EvExport
