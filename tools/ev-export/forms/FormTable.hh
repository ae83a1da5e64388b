#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// The forms the events can be written in, in the order --help and the README
// list them: one row each. Adding a form is one class and one row here.
struct FormRow {
  const FormDescription& description;
  std::unique_ptr<OutputForm> (*make)(const FormPlace& place);
};

const std::vector<FormRow>& FormTable();

// The names of the forms a run writes, in the order of the table.
using FormChoice = std::vector<std::string>;

// The form written when none is chosen.
const char* DefaultForm();

// "F,F,...", each F a form of the table named once, in the order of the
// table. Throws UsageError naming option when it is not.
FormChoice ParseFormChoice(const std::string& option, const std::string& text);

// The chosen forms, made for the place, in the order of the table.
std::vector<std::unique_ptr<OutputForm>> MakeForms(const FormChoice& choice, const FormPlace& place);

// How the shares of the shared file named shared (a run's archive or Phoenix
// file, whichever form wrote them) are joined; empty for no such name.
std::function<void(const std::string& shared, const std::vector<std::string>& parts, const std::string& output)> JoinOf(
    const std::string& shared);

// The forms' part of the --format help and of the README, from the table.
std::string FormsHelp(const std::string& indent);
std::string FormsMarkdownTable();

}  // namespace EvExport
