/*
 * Reads the HepRep writer's printed text line by line with regular expressions and a stack of open
 * types, not with an XML parser, so each tag must stand on its own line as the patterns spell it.
 * Values and points go to the newest instance of the innermost open type. Lines that match nothing
 * are skipped, while values, points, instances and type ends out of place throw
 * std::runtime_error.
 */
#include "tests/event-forms/HepRepReading.hh"

#include <regex>
#include <sstream>
#include <stdexcept>

namespace formstest {

std::map<std::string, std::vector<HepRepInstance>> ReadHepRepTypes(const std::string& text) {
  static const std::regex typeStart(R"re(^\s*<heprep:type version="null" name="([^"]*)">$)re");
  static const std::regex attValue(R"re(^\s*<heprep:attvalue showLabel="NONE" name="([^"]*)"$)re");
  static const std::regex value(R"re(^\s*value="([^"]*)"/>$)re");
  static const std::regex point(R"re(^\s*<heprep:point x="([^"]*)" y="([^"]*)" z="([^"]*)">$)re");
  std::map<std::string, std::vector<HepRepInstance>> types;
  std::vector<std::string> open;  // names of the open types, outermost first
  std::istringstream in(text);
  std::smatch match;
  std::string pendingName;  // of an attvalue whose value is on the next line
  for (std::string line; std::getline(in, line);) {
    // This test comes first because an attvalue spans two lines: whatever follows its name must be
    // the value.
    if (!pendingName.empty()) {
      if (!std::regex_match(line, match, value)) throw std::runtime_error("attvalue without value: " + line);
      if (open.empty() || types[open.back()].empty()) throw std::runtime_error("attvalue outside an instance");
      types[open.back()].back().values[pendingName] = match[1];
      pendingName.clear();
    } else if (std::regex_match(line, match, typeStart)) {
      open.push_back(match[1]);
    } else if (line.find("</heprep:type>") != std::string::npos) {
      if (open.empty()) throw std::runtime_error("unbalanced type end");
      open.pop_back();
    } else if (line.find("<heprep:instance>") != std::string::npos) {
      if (open.empty()) throw std::runtime_error("instance outside a type");
      // A type gets its key with its first instance, so one without instances is absent from the
      // result.
      types[open.back()].emplace_back();
    } else if (std::regex_match(line, match, attValue)) {
      pendingName = match[1];
    } else if (std::regex_match(line, match, point)) {
      if (open.empty() || types[open.back()].empty()) throw std::runtime_error("point outside an instance");
      types[open.back()].back().points.push_back({match[1], match[2], match[3]});
    }
  }
  return types;
}

}  // namespace formstest
