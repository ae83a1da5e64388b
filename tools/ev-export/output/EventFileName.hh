#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

// The names of the files in folder in the order their events were exported:
// by run, spill and event number (so event 10 follows event 9), other names
// after them by name. ec says why the listing stopped short, if it did.
std::vector<std::string> ListInExportOrder(const std::string& folder, std::error_code& ec);

// Whether the file named first was exported before the one named second: by
// run, spill and event number, other names after the event files, by name.
bool InExportOrder(const std::string& first, const std::string& second);

// A file of one run's events: "DROVEvents_<run>" followed by suffix.
std::string RunFileName(int run, const char* suffix);

}  // namespace EvExport
