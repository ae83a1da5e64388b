/*
 * Answers from one table what the program asks about forms: which names are valid, which parts a
 * worker and the command need, how a shared file is joined, and what the help says.
 * ParseFormChoice turns the user's text into names, and the role makers then match those names
 * against the rows. They walk the table, not the choice, so roles come out in row order. That
 * order matters: the gzip form leaves its copy in place for the archive, which is published after
 * it.
 */
#include "ev-export/forms/FormTable.hh"

#include <algorithm>
#include <sstream>
#include <type_traits>

#include "ev-export/command/UsageError.hh"
#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/forms/GzipForm.hh"
#include "ev-export/forms/HepRepForm.hh"
#include "ev-export/forms/PhoenixForm.hh"
#include "ev-export/forms/SharedFileRules.hh"
#include "ev-export/forms/SvgForm.hh"
#include "ev-export/forms/ZipForm.hh"

namespace EvExport {
namespace {

// A worker's part takes the settings when it reads anything of the run.
template <class Role>
std::unique_ptr<WorkerRole> Worker(const EventViewer::EVExportSettings& settings) {
  // Decided at compile time, as a role without a constructor from settings, such as GzipCopyMaker,
  // would not compile in the first branch.
  if constexpr (std::is_constructible_v<Role, const EventViewer::EVExportSettings&>) {
    return std::make_unique<Role>(settings);
  } else {
    return std::make_unique<Role>();
  }
}

template <class Role>
std::unique_ptr<CommandRole> Command(const FormPlace& place) {
  return std::make_unique<Role>(place);
}

bool Chosen(const FormChoice& choice, const FormRow& row) {
  // Compares text, not pointers, since the choice holds std::string.
  return std::find(choice.begin(), choice.end(), row.description.name) != choice.end();
}

// The names as a list in words: "a, b and c".
std::string KnownNames() {
  const auto& table = FormTable();
  std::string known;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) known += i + 1 == table.size() ? " and " : ", ";
    known += table[i].description.name;
  }
  return known;
}

std::size_t IndexOf(const std::string& name) {
  const auto& table = FormTable();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const FormRow& r) { return name == r.description.name; });
  // A name not found gives table.size(), which the caller must rule out before using it as an
  // index.
  return static_cast<std::size_t>(row - table.begin());
}

}  // namespace

const std::vector<FormRow>& FormTable() {
  // Rows refer to each form's own description rather than copy it. Both compressed forms make a
  // GzipCopyMaker; when both are chosen, the second skips the copies the first has made.
  static const std::vector<FormRow> table = {
      {HepRepForm::kDescription, nullptr, Command<HepRepForm::Command>, nullptr},
      {GzipForm::kDescription, Worker<GzipCopyMaker>, Command<GzipForm::Command>, nullptr},
      {ZipForm::kDescription, Worker<GzipCopyMaker>, Command<ZipForm::Command>, &ZipForm::kSharedFile},
      {PhoenixForm::kDescription, Worker<PhoenixForm::Worker>, Command<PhoenixForm::Command>,
       &PhoenixForm::kSharedFile},
      {SvgForm::kDescription, Worker<SvgForm::Worker>, Command<SvgForm::Command>, nullptr},
  };
  return table;
}

const char* DefaultForm() { return HepRepForm::kDescription.name; }

FormChoice ParseFormChoice(const std::string& option, const std::string& text) {
  const auto& table = FormTable();
  std::vector<bool> chosen(table.size(), false);
  std::size_t start = 0;
  for (;;) {
    // For "heprep.gz,heprep" the comma is at 9, so the item is "heprep.gz" and the next search
    // starts at 10. After a trailing comma start equals the text's length, where substr still
    // gives an empty item, refused below like an empty text.
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty()) {
      throw UsageError(option + " needs forms separated by commas, from " + KnownNames() + ", not '" + text + "'");
    }
    const std::size_t index = IndexOf(item);
    if (index == table.size()) {
      throw UsageError(option + ": unknown form '" + item + "' (the forms are " + KnownNames() + ")");
    }
    if (chosen[index]) throw UsageError(option + " names the form " + item + " twice");
    chosen[index] = true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  FormChoice choice;
  // Reading the marks back in table order makes "heprep.gz,heprep" come out as heprep, then
  // heprep.gz.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (chosen[i]) choice.push_back(table[i].description.name);
  }
  return choice;
}

bool NeedsWorkerStage(const FormChoice& choice) {
  const auto& table = FormTable();
  // False for heprep alone, whose makeWorker is null; Serve then sends each outcome itself,
  // without a FormStage.
  return std::any_of(table.begin(), table.end(),
                     [&](const FormRow& row) { return row.makeWorker && Chosen(choice, row); });
}

std::vector<std::unique_ptr<WorkerRole>> MakeWorkerRoles(const FormChoice& choice,
                                                         const EventViewer::EVExportSettings& settings) {
  std::vector<std::unique_ptr<WorkerRole>> roles;
  for (const FormRow& row : FormTable()) {
    if (row.makeWorker && Chosen(choice, row)) roles.push_back(row.makeWorker(settings));
  }
  return roles;
}

std::vector<std::unique_ptr<CommandRole>> MakeCommandRoles(const FormChoice& choice, const FormPlace& place) {
  std::vector<std::unique_ptr<CommandRole>> roles;
  for (const FormRow& row : FormTable()) {
    if (Chosen(choice, row)) roles.push_back(row.makeCommand(place));
  }
  return roles;
}

std::function<void(const std::string&, const std::vector<std::string>&, const std::string&)> JoinOf(
    const std::string& shared) {
  for (const FormRow& row : FormTable()) {
    // Rows without a shared file hold null here and are passed over; the first row whose rules
    // know the name wins.
    if (row.sharedFile && row.sharedFile->Names(shared)) return row.sharedFile->join;
  }
  // Becomes an empty std::function, which throws when called, so the caller must test it first.
  return nullptr;
}

std::string FormsHelp(const std::string& indent) {
  constexpr std::size_t kNameWidth = 12;
  std::ostringstream help;
  for (const FormRow& row : FormTable()) {
    std::string name = row.description.name;
    // Pads to 12 columns, or to one space past a longer name: "heprep" gets 6 spaces, a name of 12
    // characters gets 1. Further help lines are indented by the same width.
    name.resize(std::max(kNameWidth, name.size() + 1), ' ');
    std::istringstream lines(row.description.help);
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false) {
      help << indent << (first ? name : std::string(name.size(), ' ')) << line << '\n';
    }
  }
  return help.str();
}

std::string FormsMarkdownTable() {
  std::string table = "| Form | Files | What they hold |\n|---|---|---|\n";
  for (const FormRow& row : FormTable()) {
    // The texts go in unescaped, so a line break or a bare "|" in one would break its row.
    table += std::string("| `") + row.description.name + "` | `" + row.description.files + "` | " +
             row.description.holds + " |\n";
  }
  return table;
}

}  // namespace EvExport
