#include "PhoenixFiles.hh"

#include "EventFileName.hh"
#include "FormError.hh"

namespace EvExport {

bool PhoenixFiles::Append(int run, const std::string& key, const std::string& value, std::string& why,
                          std::string& note) {
  const auto known = _files.find(run);
  File& file = known != _files.end() ? known->second : _files[run];
  if (known == _files.end()) {
    const std::string name = RunFileName(run, ".json");
    try {
      file.file = std::make_unique<EventForms::PhoenixRunFile>(_destPath + "/" + name);
      if (file.file->Repaired()) {
        note = name + ": the unfinished or replaced events an interrupted run left are dropped";
      }
    } catch (const EventForms::FormError& e) {
      // Not tried again: a file of other content stays so for the run.
      file.openError = e.what();
    }
  }
  if (!file.file) {
    why = file.openError;
    return false;
  }
  try {
    file.file->Append(key, value);
    return true;
  } catch (const EventForms::FormError& e) {
    why = e.what();
    return false;
  }
}

std::vector<std::string> PhoenixFiles::CloseAll() {
  std::vector<std::string> failures;
  for (auto& [run, file] : _files) {
    if (!file.file) continue;
    try {
      file.file->Close();
    } catch (const EventForms::FormError& e) {
      failures.push_back(e.what());
    }
  }
  return failures;
}

}  // namespace EvExport
