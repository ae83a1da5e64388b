#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace EvExport {

// The rules of a file that every run into an output folder shares, one per
// run number (a run's archive, its Phoenix file): each run writes a share of
// its own in its working folder (RunShares), and the last run at work joins
// every share into the file (SharedFileJoin). Known to the forms that write
// such a file, and to the table of forms, in which the join of a shared file
// is found by its name.
struct SharedFileRules {
  const char* suffix;               // a run's file is DROVEvents_<run> followed by it
  std::vector<std::string> starts;  // how such a file starts: one that starts otherwise is some other file
  const char* what;                 // what such a file is, for the message that leaves some other file alone
  // Joins the file at shared with the shares parts into output. Throws EventForms::FormError.
  void (*join)(const std::string& shared, const std::vector<std::string>& parts, const std::string& output);

  // Whether the shared file named shared is one of these.
  bool Names(const std::string& shared) const {
    const std::size_t length = std::strlen(suffix);
    return shared.size() > length && shared.compare(shared.size() - length, length, suffix) == 0;
  }
};

}  // namespace EvExport
