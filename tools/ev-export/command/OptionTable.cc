/*
 * Turns the command line into an ExportOptions, and writes the options part of the help, from one
 * table of rows. ParseOptions declares each row to CLI11, which only splits the words and keeps
 * the values as text; the rows' own functions then read those values, so a bad number is told in
 * this command's words. Combinations are checked last, once every given option has been applied.
 * Failures on the way come out as UsageError.
 */
#include "ev-export/command/OptionTable.hh"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <sstream>

#include "ev-export/command/UsageError.hh"
#include "event-viewer/ProgressLines.hh"

namespace EvExport {
namespace {

// A whole number in plain decimal, nothing around it.
bool ReadInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading blank or plus sign and sets ec when the number does not fit an
  // int; the ptr test refuses what is left over, as in "5x".
  return !text.empty() && ec == std::errc() && ptr == end;
}

// As a minimum this refuses nothing, since no int is smaller: --spill takes negative numbers with
// it, while --spills does not.
constexpr int kAnyInt = std::numeric_limits<int>::min();

int ParseInt(const std::string& option, const std::string& text, int minimum) {
  int value = 0;
  if (!ReadInt(text, value) || value < minimum) {
    const std::string wanted = minimum == 1   ? "a positive whole number"
                               : minimum == 0 ? "a whole number, 0 or more"
                                              : "a whole number";
    throw UsageError(option + " needs " + wanted + ", not '" + text + "'");
  }
  return value;
}

// "I/N" with 0 <= I < N.
Shard ParseShard(const std::string& option, const std::string& text) {
  const size_t slash = text.find('/');
  Shard shard;
  // Without a slash the test stops before the substr calls. The two bounds together also force a
  // count of at least 1: "3/4" passes, "4/4" fails, and "0/0" fails because 0 >= 0. "1/2/3" fails
  // too, as "2/3" is no whole number.
  if (slash == std::string::npos || !ReadInt(text.substr(0, slash), shard.index) ||
      !ReadInt(text.substr(slash + 1), shard.count) || shard.index < 0 || shard.index >= shard.count) {
    throw UsageError(option + " needs I/N, shard I of N counted from 0 (0 <= I < N), not '" + text + "'");
  }
  return shard;
}

using Apply = void (*)(ExportOptions& o, const std::string& option, const std::string& value);

// One option: how it is spelled, what --help says of it and what it sets.
struct OptionRow {
  const char* names;  // as CLI11 takes them: "-q,--quiet"; the long name last
  const char* value;  // the value's name in --help ("--step N"); null for a flag, which takes none
  const char* help;   // --help's lines; null: shown on the line of the row before, as "--spill K --event I"
  Apply apply;        // called once with the value (the last one given), when the option is given
  std::string (*moreHelp)() = nullptr;  // lines made from another table, after help
  bool answersAlone = false;            // the command answers it and reads nothing else (--help)
};

// OptionsHelp adds no label column to this text, so the indentation has to come from here: two
// blanks more than its kLabelWidth of 20. Change the two together.
std::string FormatHelp() { return FormsHelp(std::string(22, ' ')); }

// The library's lines quoted as it writes them.
const std::string kVerboseHelp = std::string("also show the library's own lines for every spill and event\n(\"") +
                                 EventViewer::kSpillLineStart + "K\", \"" + EventViewer::kEventLineStart + "K\")";

// The order of the rows is the order of the help and also the order in which given options are
// applied, whatever order the user typed them in. kVerboseHelp has to stay defined above the
// table, because its row stores the string's c_str() pointer while the table is being initialized.
const OptionRow kOptions[] = {
    {"--step", "N",
     "export every physics spill whose number is a multiple of N\n(the \"EVOnlineSpillStep\" datacard; default 1; 0: "
     "none)",
     [](ExportOptions& o, const std::string& n, const std::string& v) {
       // 0 is accepted and selects no spill by step. stepGiven is kept beside the number because
       // an explicit --step 1 equals the default, and CheckCombination must still see that it was
       // typed.
       o.step = ParseInt(n, v, 0);
       o.stepGiven = true;
     }},
    {"--datacards", "FILE", "take the datacards from a JSON document instead of --step",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.datacardsFile = v; }},
    {"--dest", "DIR", "write the files into DIR, created when missing\n(EV_DEST_DIR; default the current folder)",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.dest = v; }},
    {"--geometry", "FILE",
     "detector-geometry HepRep file put in front of every event\n(EV_DETGEOM_FILE; default the bundled sample "
     "geometry)",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.geometry = v; }},
    {"--modules", "DIR",
     "folder holding the module tree ParentGeometryFile.dat\n(EV_GEOM_HOME; default the bundled module tree)",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.modules = v; }},
    {"--format", "F", "write the events in the forms F, comma-separated, of:",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.forms = ParseFormChoice(n, v); }, FormatHelp},
    {"--spills", "LIST",
     "export only the spills whose numbers LIST holds, of those\nthe step selects: numbers and ranges, "
     "comma-separated,\n"
     "such as 1-5,9,12- (12 and above)",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.spills = NumberList::Parse(n, v); }},
    {"--runs", "LIST",
     "export only the spills of the runs LIST holds (written as\nfor --spills); with --spill, "
     "its spill K in those runs",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.runs = NumberList::Parse(n, v); }},
    {"--event", "I", "export only event I (counted from 0) of each spill; a spill\nwithout it is skipped, and said so",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.event = ParseInt(n, v, 0); }},
    {"--mode", "M",
     "export only the events that pass the rule M (0 any event,\n1 no detector, else that exact detector mask: "
     "2 TOF0,\n4 TOF1, 8 tracker 0, 16 tracker 1, 32 TOF2, summed)",
     [](ExportOptions& o, const std::string& n, const std::string& v) {
       o.mode = ParseInt(n, v, 0);
       o.modeGiven = true;
     }},
    {"--spill", "K", "with --event I: export that one event of the first spill\nnumbered K, and nothing else",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.spill = ParseInt(n, v, kAnyInt); }},
    {"--view", nullptr, "with --spill: open the file in HepRApp and wait for it",
     [](ExportOptions& o, const std::string&, const std::string&) { o.view = true; }},
    {"--java", "DIR", "Java runtime home for --view (EV_JAVA_DIR; runs DIR/bin/java)",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.java = v; }},
    {"--heprapp", "DIR", "folder holding HepRApp.jar for --view (EV_HEPRAPP_DIR)",
     [](ExportOptions& o, const std::string&, const std::string& v) { o.heprapp = v; }},
    {"--jobs", "N",
     "export with N worker processes (default 1; 0: one per\ncore); the files, lines and counts are those of --jobs 1",
     [](ExportOptions& o, const std::string& n, const std::string& v) {
       // jobsGiven lets CheckCombination refuse --jobs beside --spill even when the number is the
       // default 1.
       o.jobs = ParseInt(n, v, 0);
       o.jobsGiven = true;
     }},
    {"--shard", "I/N",
     "export only part I of N (0 <= I < N) of the run: the spill\nlines (non-blank lines of all inputs, in order, "
     "counted\nfrom 0) whose position modulo N is I; the N parts together\nwrite the files of the whole run, for "
     "array jobs",
     [](ExportOptions& o, const std::string& n, const std::string& v) { o.shard = ParseShard(n, v); }},
    {"-q,--quiet", nullptr, "no progress line; errors and the closing line still show",
     [](ExportOptions& o, const std::string&, const std::string&) { o.quiet = true; }},
    {"-v,--verbose", nullptr, kVerboseHelp.c_str(),
     [](ExportOptions& o, const std::string&, const std::string&) { o.verbose = true; }},
    {"-h,--help", nullptr, "show this text",
     [](ExportOptions& o, const std::string&, const std::string&) { o.help = true; }, nullptr, true},
    {"--version", nullptr, "show the version",
     [](ExportOptions& o, const std::string&, const std::string&) { o.version = true; }, nullptr, true},
};

std::string LongName(const OptionRow& row) {
  const std::string names = row.names;
  // For "-q,--quiet" this gives "--quiet". With no comma rfind returns npos, and npos + 1 wraps to
  // 0, so the whole string is returned.
  return names.substr(names.rfind(',') + 1);
}

// "--name" of "--name=value".
std::string NameOf(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// Holds the rules between options, which no single row can check. The first broken rule is the one
// told, so the order of the tests decides the message when several are broken.
void CheckCombination(const ExportOptions& o) {
  if (o.stepGiven && o.datacardsFile) {
    throw UsageError("--step and --datacards do not go together: put the step in the datacards");
  }
  if (o.quiet && o.verbose) throw UsageError("--quiet and --verbose do not go together");
  if (o.spill && !o.event) {
    throw UsageError("--spill K needs --event I (to export every event of spill K, give --spills K)");
  }
  if (o.view && !o.spill) throw UsageError("--view needs --spill and --event: it opens one event");
  // As --view itself has just been found to need --spill and --event, these two need them as well.
  if (!o.view && (o.java || o.heprapp)) throw UsageError("--java and --heprapp need --view");
  if (o.spill) {
    if (o.spills) {
      throw UsageError(
          "--spill and --spills do not go together: --spill K --event I exports one event, "
          "--spills chooses the spills of a whole run");
    }
    if (o.stepGiven || o.datacardsFile) {
      throw UsageError("--step and --datacards choose the spills of a whole run, not with --spill");
    }
    if (o.jobsGiven || o.shard) throw UsageError("--jobs and --shard are for whole runs, not for --spill");
    // Compares the resulting choice and not whether --format was typed, so naming just the default
    // form beside --spill is accepted.
    if (o.forms != FormChoice{DefaultForm()}) {
      throw UsageError("--format with --spill takes only heprep: one event is written as its plain .heprep file");
    }
  }
  // Stands last, so that options that clash are told before a missing input is.
  if (o.inputs.empty()) throw UsageError("no input file (give spill files, or - for standard input)");
}

}  // namespace

ExportOptions ParseOptions(const std::vector<std::string>& args) {
  // CLI11 would take "--name=" as naming its value in the next word.
  for (const std::string& arg : args) {
    // Words after "--" are inputs, so a file whose name looks like an option without its value is
    // left alone.
    if (arg == "--") break;
    if (arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=') {
      throw UsageError(NameOf(arg) + " needs a value");
    }
  }
  constexpr std::size_t kRows = std::size(kOptions);
  CLI::App app;
  app.set_help_flag();  // -h and --help are rows of the table
  app.allow_extras();   // unknown options are told in this command's words, below
  // Sized once and not resized afterwards: CLI11 keeps a reference to values[i] until it parses,
  // and a reallocation would leave it dangling. Row i of the table, values[i] and declared[i]
  // belong together.
  std::vector<std::string> values(kRows);
  std::vector<CLI::Option*> declared(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    const OptionRow& row = kOptions[i];
    if (row.value) {
      // TakeLast makes a repeated option legal: "--step 2 --step 5" leaves "5" in values[i].
      declared[i] = app.add_option(row.names, values[i])->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    } else {
      // A flag is bound to no variable; its count() after the parse tells whether it was given.
      declared[i] = app.add_flag(row.names);
    }
  }
  ExportOptions o;
  o.commandLine = args;
  app.add_option("SPILLS", o.inputs);
  try {
    // CLI11 reads the words last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // ArgumentMismatch derives from ParseError, so its handler has to stay the first of the two,
    // or the general one would take its place.
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    // Only a value-taking option as the last word has too few values.
    throw UsageError(NameOf(args.back()) + " needs a value");
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  for (std::size_t i = 0; i < kRows; ++i) {
    // Returns before unknown options, empty values and combinations are looked at, so "--help"
    // answers even beside a misspelled option or without any input. With both --help and --version
    // the earlier row, --help, wins.
    if (kOptions[i].answersAlone && declared[i]->count() > 0) {
      kOptions[i].apply(o, LongName(kOptions[i]), values[i]);
      return o;
    }
  }
  for (const std::string& extra : app.remaining()) {
    // Only the name is told: "--stpe=3" is reported as '--stpe'.
    if (extra != "--") throw UsageError("unknown option '" + NameOf(extra) + "'");
  }
  for (std::size_t i = 0; i < kRows; ++i) {
    const OptionRow& row = kOptions[i];
    // An option that was not given is not applied, so its field keeps the default it has in
    // ExportOptions.
    if (declared[i]->count() == 0) continue;
    // Catches an empty word given as the value, as in --dest "". Flags are left out of the test,
    // since their values[i] is always empty.
    if (row.value && values[i].empty()) throw UsageError(LongName(row) + " needs a value");
    row.apply(o, LongName(row), values[i]);
  }
  CheckCombination(o);
  return o;
}

std::string OptionsHelp() {
  constexpr std::size_t kLabelWidth = 20;
  std::ostringstream help;
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionRow& row = kOptions[i];
    std::string label = "  ";
    for (std::size_t j = i; j < std::size(kOptions) && (j == i || !kOptions[j].help); ++j) {
      std::string names = kOptions[j].names;
      // Resumes two characters on, past the ", " just written, or the same comma would be found
      // again without end.
      for (std::size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2)) {
        names.replace(comma, 1, ", ");
      }
      label += (j == i ? "" : " ") + names + (kOptions[j].value ? std::string(" ") + kOptions[j].value : "");
    }
    if (!row.help) continue;
    // A label too long for its column stands on a line of its own.
    if (label.size() + 1 > kLabelWidth) {
      // The 1 added in the test keeps a blank between label and help: a label of 19 characters
      // still shares the line, one of 20 does not.
      help << label << '\n';
      label.clear();
    }
    // Pads a short label to the column, and turns one just cleared into a blank column.
    label.resize(kLabelWidth, ' ');
    std::istringstream lines(row.help);
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false) {
      // The line breaks inside a row's help only split it; the lines after the first get blanks in
      // place of the label, so the text stays aligned.
      help << (first ? label : std::string(kLabelWidth, ' ')) << line << '\n';
    }
    if (row.moreHelp) help << row.moreHelp();
  }
  return help.str();
}

}  // namespace EvExport
