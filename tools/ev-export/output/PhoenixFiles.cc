/*
 * Keeps one Phoenix file per run number, opened by the first event of that run and reused by later
 * ones until CloseAll.
 */
#include "PhoenixFiles.hh"

#include "EventFileName.hh"
#include "FormError.hh"

namespace EvExport {

bool PhoenixFiles::Append(int run, const std::string& key, const std::string& value, std::string& why,
                          std::string& note) {
  OpenedOnce<EventForms::PhoenixRunFile>& opened = _files[run];
  const std::string name = RunFileName(run, ".json");
  if (opened.Open(_destPath + "/" + name) && opened.form()->Repaired()) {
    note = name + ": the unfinished or replaced events an interrupted run left are dropped";
  }
  EventForms::PhoenixRunFile* file = opened.form();
  // A failed open is not tried again, so later events of this run number end here too.
  if (!file) {
    why = opened.error();
    return false;
  }
  try {
    file->Append(key, value);
    return true;
  } catch (const EventForms::FormError& e) {
    why = e.what();
    return false;
  }
}

std::vector<std::string> PhoenixFiles::CloseAll() {
  std::vector<std::string> failures;
  for (auto& [run, file] : _files) {
    if (!file.form()) continue;
    try {
      file.form()->Close();
    } catch (const EventForms::FormError& e) {
      // The failure is kept and the loop goes on, so the remaining files are still closed.
      failures.push_back(e.what());
    }
  }
  return failures;
}

}  // namespace EvExport
