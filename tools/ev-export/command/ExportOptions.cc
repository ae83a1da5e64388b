/*
 * Turns the words of the command line into one settings value, and throws UsageError at the first
 * thing it cannot accept. Parse walks the words once from left to right and hands options with a
 * value to a table of setters, which use the small readers above it. Rules about combinations are
 * tested after the walk, because options may come in any order.
 */
#include "ExportOptions.hh"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

#include "UsageError.hh"

namespace EvExport {
namespace {

// A whole number in plain decimal, nothing around it.
bool ReadInt(const std::string& text, int& value) {
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused while "-5" is
  // read. The test on ptr refuses "5x", and ec reports a number too large for an int.
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

int ParseInt(const std::string& option, const std::string& text, int minimum) {
  int value = 0;
  if (!ReadInt(text, value) || value < minimum) {
    // The minimum also selects the wording: "--step 0" is told that it needs a positive whole
    // number.
    const std::string wanted = minimum == 1   ? "a positive whole number"
                               : minimum == 0 ? "a whole number, 0 or more"
                                              : "a whole number";
    throw UsageError(option + " needs " + wanted + ", not '" + text + "'");
  }
  return value;
}

// No int lies below this, so as a minimum it lets negative numbers through.
constexpr int kAnyInt = std::numeric_limits<int>::min();

// "I/N" with 0 <= I < N.
Shard ParseShard(const std::string& option, const std::string& text) {
  const size_t slash = text.find('/');
  Shard shard;
  // "2/4" gives index 2 and count 4. "4/4" and "0/0" fail because the index must be below the
  // count, which also rules out a negative count. The split is at the first slash, so "1/2/3"
  // fails on "2/3".
  if (slash == std::string::npos || !ReadInt(text.substr(0, slash), shard.index) ||
      !ReadInt(text.substr(slash + 1), shard.count) || shard.index < 0 || shard.index >= shard.count) {
    throw UsageError(option + " needs I/N, shard I of N counted from 0 (0 <= I < N), not '" + text + "'");
  }
  return shard;
}

// "F,F,...", each F a form named once.
OutputForms ParseForms(const std::string& option, const std::string& text) {
  struct Name {
    const char* name;
    bool OutputForms::*form;
  };
  static const Name kNames[] = {{"heprep", &OutputForms::heprep},
                                {"heprep.gz", &OutputForms::gzip},
                                {"heprep.zip", &OutputForms::zip},
                                {"phoenix", &OutputForms::phoenix}};
  const std::string known = "heprep, heprep.gz, heprep.zip and phoenix";
  OutputForms forms;
  // Cleared so that heprep is on only if the list names it; left on, it would be taken below for a
  // form named twice.
  forms.heprep = false;
  size_t start = 0;
  // "heprep,phoenix" takes two rounds: the comma at 6 gives heprep and moves start to 7, then no
  // comma is left and phoenix ends the list. "heprep," leaves an empty last item, which is
  // refused.
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty()) {
      throw UsageError(option + " needs forms separated by commas, from " + known + ", not '" + text + "'");
    }
    const Name* name = std::find_if(std::begin(kNames), std::end(kNames),
                                    [&](const Name& n) { return item == n.name; });
    if (name == std::end(kNames)) {
      throw UsageError(option + ": unknown form '" + item + "' (the forms are " + known + ")");
    }
    if (forms.*(name->form)) throw UsageError(option + " names the form " + item + " twice");
    forms.*(name->form) = true;
    if (comma == std::string::npos) return forms;
    start = comma + 1;
  }
}

}  // namespace

ExportOptions ExportOptions::Parse(const std::vector<std::string>& args) {
  ExportOptions o;
  using Setter = std::function<void(const std::string&, const std::string&)>;
  // The setters hold a reference to o and simply assign, so when an option is repeated the last
  // value wins; a second --format replaces the first list rather than adding to it.
  const std::map<std::string, Setter> valued = {
      {"--step", [&](const std::string& n, const std::string& v) { o.step = ParseInt(n, v, 1); o.stepGiven = true; }},
      {"--datacards", [&](const std::string&, const std::string& v) { o.datacardsFile = v; }},
      {"--dest", [&](const std::string&, const std::string& v) { o.dest = v; }},
      {"--geometry", [&](const std::string&, const std::string& v) { o.geometry = v; }},
      {"--modules", [&](const std::string&, const std::string& v) { o.modules = v; }},
      {"--java", [&](const std::string&, const std::string& v) { o.java = v; }},
      {"--heprapp", [&](const std::string&, const std::string& v) { o.heprapp = v; }},
      {"--spill", [&](const std::string& n, const std::string& v) { o.spill = ParseInt(n, v, kAnyInt); }},
      {"--event", [&](const std::string& n, const std::string& v) { o.event = ParseInt(n, v, 0); }},
      {"--mode", [&](const std::string& n, const std::string& v) { o.mode = ParseInt(n, v, 0); }},
      {"--jobs", [&](const std::string& n, const std::string& v) { o.jobs = ParseInt(n, v, 0); }},
      {"--shard", [&](const std::string& n, const std::string& v) { o.shard = ParseShard(n, v); }},
      {"--format", [&](const std::string& n, const std::string& v) { o.forms = ParseForms(n, v); }},
  };
  bool jobsGiven = false;
  bool modeGiven = false;

  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word are inputs, and after "--" so is everything else, even a word
    // such as "--step".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so neither later words nor the combination rules can turn a call for help
      // into an error.
      o.help = true;
      return o;
    } else if (arg == "--version") {
      o.version = true;
      return o;
    } else if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
    } else if (arg == "--view") {
      o.view = true;
    } else {
      // --name VALUE or --name=VALUE
      const size_t eq = arg.find('=');
      // Without "=", eq is npos and the whole word is the name. The split is at the first "=", so
      // --dest=a=b gives the value a=b. A flag written with a value, such as --quiet=1, gets here
      // too and is refused as unknown.
      const std::string name = arg.substr(0, eq);
      const auto setter = valued.find(name);
      if (setter == valued.end()) throw UsageError("unknown option '" + name + "'");
      std::string value;
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, which lets "--spill -3" work; it also
        // means that "--dest --quiet" names a folder called --quiet.
        value = args[++i];
      } else {
        throw UsageError(name + " needs a value");
      }
      if (value.empty()) throw UsageError(name + " needs a value");
      // Noted separately, because the number stored cannot tell a default from the same value
      // given by the user.
      if (name == "--mode") modeGiven = true;
      if (name == "--jobs") jobsGiven = true;
      setter->second(name, value);
    }
  }

  if (o.stepGiven && o.datacardsFile) throw UsageError("--step and --datacards do not go together: put the step in the datacards");
  // From here on o.spill stands for both options, so the tests below ask for it alone.
  if (o.spill.has_value() != o.event.has_value()) throw UsageError("--spill and --event go together");
  if (!o.spill && (modeGiven || o.view)) throw UsageError("--mode and --view need --spill and --event");
  // Since --view itself needs --spill, these two options are also confined to a single event.
  if (!o.view && (o.java || o.heprapp)) throw UsageError("--java and --heprapp need --view");
  if (o.spill && (jobsGiven || o.shard)) throw UsageError("--jobs and --shard are for whole runs, not for --spill");
  if (o.spill && !o.forms.plainOnly()) {
    throw UsageError("--format with --spill takes only heprep: one event is written as its plain .heprep file");
  }
  if (o.inputs.empty()) throw UsageError("no input file (give spill files, or - for standard input)");
  return o;
}

}  // namespace EvExport
