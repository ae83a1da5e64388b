#pragma once

#include <string>
#include <vector>

#include "ev-export/command/ExportOptions.hh"

namespace EvExport {

// The command's options, declared once in one table that drives both the
// parsing and the options part of --help.

// Reads the command line. Throws UsageError for an unknown option, a missing
// value, a bad number, options that do not go together, or no input file.
ExportOptions ParseOptions(const std::vector<std::string>& args);

// The options part of --help, one entry per option, from the table.
std::string OptionsHelp();

}  // namespace EvExport
