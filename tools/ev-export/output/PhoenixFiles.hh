#pragma once

#include <map>
#include <string>
#include <vector>

#include "OpenedOnce.hh"
#include "PhoenixRunFile.hh"

namespace EvExport {

// The Phoenix files a run writes, one per run number (DROVEvents_<run>.json in
// the output folder), each open from its first event to the end of the run.
class PhoenixFiles {
 public:
  explicit PhoenixFiles(std::string destPath) : _destPath(std::move(destPath)) {}

  // Appends the event, its value one line of JSON. False, with why, when it
  // cannot; note tells, once, that opening an existing file repaired it.
  bool Append(int run, const std::string& key, const std::string& value, std::string& why, std::string& note);
  // Closes every file; one message for each that cannot be.
  std::vector<std::string> CloseAll();

 private:
  std::string _destPath;
  std::map<int, OpenedOnce<EventForms::PhoenixRunFile>> _files;  // by run number
};

}  // namespace EvExport
