// The table of forms is the one list of the forms: --format reads its names,
// --help and the README's table of forms are made from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ev-export/command/UsageError.hh"
#include "ev-export/forms/FormTable.hh"

namespace EvExport {
namespace {

std::string Readme() {
  const char* source = std::getenv("EV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FormTable, ChoicesAreReadInTheOrderOfTheTable) {
  struct Case {
    const char* name;
    const char* text;
    FormChoice expected;
  } const cases[] = {
      {"one form", "phoenix", {"phoenix"}},
      {"the table's order, whatever the order given", "phoenix,heprep.zip,heprep", {"heprep", "heprep.zip", "phoenix"}},
      {"every form",
       "svg,heprep.gz,heprep,phoenix,heprep.zip",
       {"heprep", "heprep.gz", "heprep.zip", "phoenix", "svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseFormChoice("--format", c.text), c.expected);
  }
}

TEST(FormTable, BadChoicesAreUsageErrorsThatNameEveryForm) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"xml", "--format: unknown form 'xml' (the forms are heprep, heprep.gz, heprep.zip, phoenix and svg)"},
      {"HEPREP", "--format: unknown form 'HEPREP' (the forms are heprep, heprep.gz, heprep.zip, phoenix and svg)"},
      {"heprep,,phoenix",
       "--format needs forms separated by commas, from heprep, heprep.gz, heprep.zip, phoenix and svg, not "
       "'heprep,,phoenix'"},
      {"", "--format needs forms separated by commas, from heprep, heprep.gz, heprep.zip, phoenix and svg, not ''"},
      {"phoenix,phoenix", "--format names the form phoenix twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseFormChoice("--format", c.text);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(FormTable, EveryFormIsMadeUnderItsOwnName) {
  std::set<std::string> names;
  FormChoice every;
  for (const FormRow& row : FormTable()) {
    EXPECT_TRUE(names.insert(row.description.name).second) << row.description.name << " twice";
    every.push_back(row.description.name);
  }
  const auto forms = MakeForms(every, FormPlace{"/nowhere", "nowhere/", "/nowhere/.ev-export-run"});
  ASSERT_EQ(forms.size(), FormTable().size());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    EXPECT_EQ(&forms[i]->description(), &FormTable()[i].description);
  }
  EXPECT_TRUE(MakeForms({DefaultForm()}, FormPlace{}).size() == 1);
  EXPECT_FALSE(MakeForms({DefaultForm()}, FormPlace{}).front()->MakesBesideExport())
      << "the default form is what the export writes itself: one process is enough";
}

TEST(FormTable, HelpListsEveryFormWithinTheLineLength) {
  const std::string help = FormsHelp("  ");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  for (const FormRow& row : FormTable()) {
    EXPECT_NE(help.find("  " + std::string(row.description.name) + " "), std::string::npos) << row.description.name;
  }
}

TEST(FormTable, TheReadmesTableOfFormsIsTheTables) {
  const std::string readme = Readme();
  const std::string table = FormsMarkdownTable();
  EXPECT_NE(readme.find("\n" + table + "\n"), std::string::npos)
      << "README.md must hold, under --format, exactly this table:\n"
      << table;
}

}  // namespace
}  // namespace EvExport
