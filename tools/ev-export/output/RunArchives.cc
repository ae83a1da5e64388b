#include "RunArchives.hh"

#include "EventFileName.hh"
#include "FormError.hh"

namespace EvExport {

RunArchives::Archive& RunArchives::Of(int run) {
  Archive& archive = _archives[run];
  // In export order whatever order the commits of this run, its shards and re-runs came in.
  archive.file.Open(_destPath + "/" + RunFileName(run, ".heprep.zip"), InExportOrder);
  return archive;
}

bool RunArchives::Add(int run, long spill, const std::string& name, const std::string& gzipCopy, bool counted,
                      Commits& commits, std::string& why) {
  Archive& archive = Of(run);
  EventForms::HepRepArchive* file = archive.file.form();
  if (!file) {
    why = archive.file.error();
    return false;
  }
  try {
    const std::vector<std::string> written = file->Add(name, gzipCopy);
    archive.waiting.push_back({spill, counted});
    ++_waiting[spill];
    Written(archive, written.size(), commits);
    return true;
  } catch (const EventForms::FormError& e) {
    why = e.what();
    // A refused entry leaves the others waiting; a failed commit drops them all.
    if (file->Waiting() < archive.waiting.size()) Dropped(archive, why, commits);
    return false;
  }
}

void RunArchives::CommitAll(Commits& commits) {
  for (auto& [run, archive] : _archives) {
    if (!archive.file.form()) continue;
    try {
      Written(archive, archive.file.form()->Commit().size(), commits);
    } catch (const EventForms::FormError& e) {
      Dropped(archive, e.what(), commits);
    }
  }
}

void RunArchives::Written(Archive& archive, std::size_t count, Commits& commits) {
  for (std::size_t i = 0; i < count; ++i) {
    const Entry entry = archive.waiting.front();
    archive.waiting.pop_front();
    if (entry.counted) ++commits.written;
    // A spill already lost by a failed commit of another archive stays lost.
    const auto spill = _waiting.find(entry.spill);
    if (spill != _waiting.end() && --spill->second == 0) _waiting.erase(spill);
  }
}

void RunArchives::Dropped(Archive& archive, const std::string& failure, Commits& commits) {
  commits.failures.push_back(failure + "; the " + std::to_string(archive.waiting.size()) +
                             " events waiting for it are not in it");
  for (const Entry& entry : archive.waiting) {
    if (_waiting.erase(entry.spill) != 0) commits.lost.push_back(entry.spill);
  }
  archive.waiting.clear();
}

}  // namespace EvExport
