#pragma once

#include <optional>
#include <string>

namespace EvExport {

struct Datacards {
  std::string text;  // the JSON document handed to the reducer's birth
  int step = 0;      // its "EVOnlineSpillStep"
};

// The run's datacards: the file given with --datacards, which must be a JSON
// object whose "EVOnlineSpillStep" is an integer, else a document made from
// the step. file is the path to open, shown the path as the user gave it.
// Throws std::runtime_error saying what was expected.
Datacards LoadDatacards(const std::optional<std::string>& file, const std::string& shown, int step);

}  // namespace EvExport
