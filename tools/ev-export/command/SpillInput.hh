#pragma once

#include <string>

namespace EvExport {

// An input file of spills: the path to open ("-" for standard input) and the
// name it was given, for messages.
struct SpillInput {
  std::string name;
  std::string path;
};

}  // namespace EvExport
