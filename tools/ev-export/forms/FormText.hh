#pragma once

#include <string>

namespace EvExport {

// A text a form made of one event in a worker, which travels with the spill's
// outcome to the same form in the command: a Phoenix event's key and value.
struct FormText {
  std::string form;   // the form's name
  std::string event;  // the event file name
  std::string key;
  std::string text;
};

}  // namespace EvExport
