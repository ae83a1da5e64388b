#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace formstest {

// One instance of a HepRep file as printed: its attribute values and the
// points of its primitives, in order.
struct HepRepInstance {
  std::map<std::string, std::string> values;
  std::vector<std::array<std::string, 3>> points;
};

// The instances of every type of a HepRep file written by the HepRep writer,
// by type name, in file order.
std::map<std::string, std::vector<HepRepInstance>> ReadHepRepTypes(const std::string& text);

}  // namespace formstest
