#include "ev-export/forms/FormTable.hh"

#include <algorithm>
#include <sstream>

#include "ev-export/command/UsageError.hh"
#include "ev-export/forms/GzipForm.hh"
#include "ev-export/forms/HepRepForm.hh"
#include "ev-export/forms/PhoenixForm.hh"
#include "ev-export/forms/SvgForm.hh"
#include "ev-export/forms/ZipForm.hh"

namespace EvExport {
namespace {

template <class Form>
std::unique_ptr<OutputForm> Make(const FormPlace& place) {
  return std::make_unique<Form>(place);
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
  return static_cast<std::size_t>(row - table.begin());
}

}  // namespace

const std::vector<FormRow>& FormTable() {
  static const std::vector<FormRow> table = {
      {HepRepForm::kDescription, Make<HepRepForm>}, {GzipForm::kDescription, Make<GzipForm>},
      {ZipForm::kDescription, Make<ZipForm>},       {PhoenixForm::kDescription, Make<PhoenixForm>},
      {SvgForm::kDescription, Make<SvgForm>},
  };
  return table;
}

const char* DefaultForm() { return HepRepForm::kDescription.name; }

FormChoice ParseFormChoice(const std::string& option, const std::string& text) {
  const auto& table = FormTable();
  std::vector<bool> chosen(table.size(), false);
  std::size_t start = 0;
  for (;;) {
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
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (chosen[i]) choice.push_back(table[i].description.name);
  }
  return choice;
}

std::vector<std::unique_ptr<OutputForm>> MakeForms(const FormChoice& choice, const FormPlace& place) {
  std::vector<std::unique_ptr<OutputForm>> forms;
  for (const FormRow& row : FormTable()) {
    if (std::find(choice.begin(), choice.end(), row.description.name) != choice.end()) {
      forms.push_back(row.make(place));
    }
  }
  return forms;
}

std::function<void(const std::string&, const std::vector<std::string>&, const std::string&)> JoinOf(
    const std::string& shared) {
  const auto endsWith = [&](const std::string& suffix) {
    return shared.size() > suffix.size() && shared.compare(shared.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (endsWith(".heprep.zip")) return ZipForm::Join;
  if (endsWith(".json")) return PhoenixForm::Join;
  return nullptr;
}

std::string FormsHelp(const std::string& indent) {
  constexpr std::size_t kNameWidth = 12;
  std::ostringstream help;
  for (const FormRow& row : FormTable()) {
    std::string name = row.description.name;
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
    table += std::string("| `") + row.description.name + "` | `" + row.description.files + "` | " +
             row.description.holds + " |\n";
  }
  return table;
}

}  // namespace EvExport
