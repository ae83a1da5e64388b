#pragma once

#include <optional>
#include <string>

namespace EvExport {

// The numbers of an event file name as the exporter writes it:
// DROVEvent_<run>_<spill>_<event>.heprep, in plain decimal.
struct EventFileName {
  int run = 0;
  int spill = 0;
  int event = 0;  // the event's index in its spill, from 0

  // None for any other name, or another spelling of the numbers.
  static std::optional<EventFileName> Parse(const std::string& name);
};

// Whether the file named first was exported before the one named second: by
// run, spill and event number, other names after the event files, by name.
bool InExportOrder(const std::string& first, const std::string& second);

// A file of one run's events: "DROVEvents_<run>" followed by suffix.
std::string RunFileName(int run, const char* suffix);

}  // namespace EvExport
