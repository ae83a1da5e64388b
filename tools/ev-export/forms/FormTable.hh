#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"
#include "ev-export/forms/WorkerRole.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

struct SharedFileRules;

// The forms the events can be written in, in the order --help and the README
// list them: one row each. Adding a form is its own files and one row here.
struct FormRow {
  const FormDescription& description;
  // Makes the form's part in a worker, of the settings its exports read; null
  // when the worker makes nothing of a spill for the form, which then needs no
  // worker stage beside the export.
  std::unique_ptr<WorkerRole> (*makeWorker)(const EventViewer::EVExportSettings& settings);
  // Makes the form's part in the command, which every form has.
  std::unique_ptr<CommandRole> (*makeCommand)(const FormPlace& place);
  // The file every run into the output folder shares that the form writes; null for none.
  const SharedFileRules* sharedFile;
};

const std::vector<FormRow>& FormTable();

// The names of the forms a run writes, in the order of the table.
using FormChoice = std::vector<std::string>;

// The form written when none is chosen.
const char* DefaultForm();

// "F,F,...", each F a form of the table named once, in the order of the
// table. Throws UsageError naming option when it is not.
FormChoice ParseFormChoice(const std::string& option, const std::string& text);

// Whether any chosen form has the worker make something of a spill beside the export.
bool NeedsWorkerStage(const FormChoice& choice);

// The worker's parts of the chosen forms that have one, in the order of the table.
std::vector<std::unique_ptr<WorkerRole>> MakeWorkerRoles(const FormChoice& choice,
                                                         const EventViewer::EVExportSettings& settings);

// The command's parts of the chosen forms, in the order of the table.
std::vector<std::unique_ptr<CommandRole>> MakeCommandRoles(const FormChoice& choice, const FormPlace& place);

// How the shares of the shared file named shared (a run's archive or Phoenix
// file, whichever form wrote them, chosen in this run or not) are joined;
// empty for no such name.
std::function<void(const std::string& shared, const std::vector<std::string>& parts, const std::string& output)> JoinOf(
    const std::string& shared);

// The forms' part of the --format help and of the README, from the table.
std::string FormsHelp(const std::string& indent);
std::string FormsMarkdownTable();

}  // namespace EvExport
