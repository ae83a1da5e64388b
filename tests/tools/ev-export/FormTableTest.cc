// The table of forms is the one list of the forms: --format reads its names,
// --help and the README's table of forms are made from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ev-export/command/UsageError.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/forms/PhoenixForm.hh"
#include "ev-export/forms/ZipForm.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {
namespace {

// Reads the README from the source tree, or from the working folder when EV_SOURCE_DIR is unset. A
// file that cannot be opened gives an empty text, so the test that uses it fails and prints the
// table it wanted.
std::string Readme() {
  const char* source = std::getenv("EV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The result follows the table and not the argument: phoenix,heprep.zip,heprep comes back as
// heprep, heprep.zip, phoenix.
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

// Names are matched with regard to case, so HEPREP is unknown. An empty item is a fault of the
// whole list, which is why the message quotes the full argument instead of an unknown form with no
// name.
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
      // The whole message is compared, and the expected texts spell out the list of forms, so
      // adding or renaming a form means updating these cases.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Walks the table once to collect the names and count the rows with a worker part, then checks
// that the two factories make as many roles as those rows call for.
TEST(FormTable, EveryFormIsMadeUnderItsOwnName) {
  std::set<std::string> names;
  FormChoice every;
  std::size_t withWorkerPart = 0;
  for (const FormRow& row : FormTable()) {
    // insert reports false in second when the name is already in the set, which exposes two rows
    // with the same name.
    EXPECT_TRUE(names.insert(row.description.name).second) << row.description.name << " twice";
    EXPECT_NE(row.makeCommand, nullptr) << row.description.name << " publishes nothing";
    every.push_back(row.description.name);
    // A worker part is optional, unlike makeCommand, which each row must have.
    if (row.makeWorker) ++withWorkerPart;
  }
  // The paths are placeholders: the roles are only made and counted here, and none is asked to do
  // its work.
  const auto forms = MakeCommandRoles(every, FormPlace{"/nowhere", "nowhere/", "/nowhere/.ev-export-run"});
  ASSERT_EQ(forms.size(), FormTable().size());
  for (const auto& form : forms) EXPECT_NE(form, nullptr);
  EXPECT_EQ(MakeWorkerRoles(every, EventViewer::EVExportSettings{}).size(), withWorkerPart);
  EXPECT_TRUE(MakeCommandRoles({DefaultForm()}, FormPlace{}).size() == 1);
  EXPECT_FALSE(NeedsWorkerStage({DefaultForm()}))
      << "the default form is what the export writes itself: one process is enough";
}

// heprep has no worker part and each of the other four forms adds one, so heprep.gz with
// heprep.zip gives 2 and all five give 4. In each case a stage is needed exactly when that count
// is above zero, and an empty choice needs none.
TEST(FormTable, AWorkerStageIsNeededWhenAChosenFormHasAWorkerPart) {
  struct Case {
    FormChoice choice;
    bool stage;
    std::size_t workerParts;
  } const cases[] = {
      {{"heprep"}, false, 0},
      {{}, false, 0},
      {{"heprep", "heprep.gz"}, true, 1},
      {{"heprep.gz", "heprep.zip"}, true, 2},
      {{"phoenix"}, true, 1},
      {{"heprep", "svg"}, true, 1},
      {{"heprep", "heprep.gz", "heprep.zip", "phoenix", "svg"}, true, 4},
  };
  for (const Case& c : cases) {
    // Strings the chosen names together so that a failure shows which choice it belongs to.
    std::string named;
    for (const std::string& name : c.choice) named += name + " ";
    SCOPED_TRACE(named);
    EXPECT_EQ(NeedsWorkerStage(c.choice), c.stage);
    EXPECT_EQ(MakeWorkerRoles(c.choice, EventViewer::EVExportSettings{}).size(), c.workerParts);
  }
}

// The form is found by the ending of the file name. Something must stand before the ending, so a
// bare .json has no join, and nothing may follow it, so a name ending in .heprep.zip.kept has none
// either.
TEST(FormTable, ASharedFileIsJoinedByTheFormWhoseRowNamesIt) {
  using JoinFunction = void (*)(const std::string&, const std::vector<std::string>&, const std::string&);
  struct Case {
    const char* shared;
    JoinFunction join;  // null: no form writes such a file
  } const cases[] = {
      {"DROVEvents_1862.heprep.zip", ZipForm::Join},
      {"DROVEvents_-3.heprep.zip", ZipForm::Join},
      {"DROVEvents_1862.json", PhoenixForm::Join},
      {".heprep.zip", nullptr},
      {".json", nullptr},
      {"DROVEvents_1862.heprep", nullptr},
      {"DROVEvents_1862.heprep.zip.kept", nullptr},
      {"DROVEvent_1862_1_0.heprep.gz", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shared);
    const auto join = JoinOf(c.shared);
    // An empty function object converts to false, and there is nothing in it to compare.
    if (!c.join) {
      EXPECT_FALSE(join);
      continue;
    }
    ASSERT_TRUE(join);
    // target gives null unless the object holds exactly this type of function pointer, so a row
    // that wrapped its Join in a lambda would fail here even if it behaved the same.
    const JoinFunction* found = join.target<JoinFunction>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, c.join);
  }
}

TEST(FormTable, HelpListsEveryFormWithinTheLineLength) {
  const std::string help = FormsHelp("  ");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  for (const FormRow& row : FormTable()) {
    // The indent before the name and the space after it make the match exact: the line for
    // heprep.gz cannot stand in for a missing heprep.
    EXPECT_NE(help.find("  " + std::string(row.description.name) + " "), std::string::npos) << row.description.name;
  }
}

TEST(FormTable, TheReadmesTableOfFormsIsTheTables) {
  const std::string readme = Readme();
  const std::string table = FormsMarkdownTable();
  // The line breaks on both sides tie the match to whole lines, so text put before the table's
  // first line or after its last one on the same line fails the test. After a change to the table
  // of forms, the README has to take over the new output of FormsMarkdownTable.
  EXPECT_NE(readme.find("\n" + table + "\n"), std::string::npos)
      << "README.md must hold, under --format, exactly this table:\n"
      << table;
}

}  // namespace
}  // namespace EvExport
