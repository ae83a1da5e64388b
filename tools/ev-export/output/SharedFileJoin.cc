#include "ev-export/output/SharedFileJoin.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "ev-export/output/FolderTurn.hh"
#include "event-forms/FormError.hh"
#include "event-viewer/FileStamp.hh"

namespace EvExport {
namespace {

namespace fs = std::filesystem;

// The shares present of one shared file, in publish order (their names sort so).
std::vector<std::string> SharesIn(const std::string& folder) {
  std::vector<std::string> shares;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    shares.push_back(it->path().string());
  }
  std::sort(shares.begin(), shares.end());
  return shares;
}

// Whether the file at path is as stamped; for a file that was not there, whether it still is not.
bool Unchanged(const std::string& path, bool existed, const EventViewer::FileStamp& stamp) {
  EventViewer::FileStamp now;
  const bool exists = EventViewer::FileStamp::Of(path, now);
  return exists == existed && (!exists || now == stamp);
}

}  // namespace

SharedFileJoin::SharedFileJoin(std::string destPath, std::string destShown, const RunFolder& folder)
    : _destPath(std::move(destPath)), _destShown(std::move(destShown)), _folder(folder) {
  if (_destShown.empty() || _destShown.back() != '/') _destShown += '/';
}

void SharedFileJoin::Publish(const std::string& destPath, const std::string& runFolder, const std::string& part,
                             const std::string& shared) {
  const std::string shares = destPath + "/" + kSharesFolder;
  const std::string folder = shares + "/" + shared;
  // Named by the moment, so that names sort in publish order, then by the run, so that no two are alike.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%020lld",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  const std::string runName = runFolder.substr(runFolder.rfind('/') + 1);
  const std::string target = folder + "/" + stamp + runName;
  // A joiner removes the folders once empty: made again, should one go between the making and the rename.
  for (int attempt = 0;; ++attempt) {
    for (const std::string& made : {shares, folder}) {
      if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
        EventForms::ThrowSystemError("cannot make the folder", made);
      }
    }
    if (rename(part.c_str(), target.c_str()) == 0) return;
    if (errno != ENOENT || attempt == 10) break;
  }
  EventForms::ThrowSystemError("cannot publish", part + " as " + target);
}

void SharedFileJoin::JoinWhenLast(Join (*joinFor)(const std::string& shared), const std::function<bool()>& stop,
                                  std::vector<std::string>& notes, FormFailures& failures) const {
  const std::string shares = _destPath + "/" + kSharesFolder;
  std::vector<std::string> sharedFiles;
  {
    const FolderTurn turn(_destPath, _destShown, _folder.path(), stop);
    if (!turn.held()) return;
    _folder.MarkPublished();
    // The last to publish joins: decided in one turn, so that exactly one run of those at work does.
    if (OthersStillWriting(_destPath, _folder.path())) return;
    // Written only by a live run: with none but this one, what is there is left by one that is gone.
    if (!OthersLive(_destPath, _folder.path())) {
      for (const StaleRunFolder& left : RemoveEarlierTemporaries(_destPath)) {
        notes.push_back(left.Told(_destShown, "a temporary file an interrupted run of an earlier release left"));
      }
    }
    std::error_code ec;
    for (fs::directory_iterator it(shares, ec), end; !ec && it != end; it.increment(ec)) {
      sharedFiles.push_back(it->path().filename().string());
    }
  }
  std::sort(sharedFiles.begin(), sharedFiles.end());
  for (const std::string& shared : sharedFiles) {
    const Join join = joinFor(shared);
    if (!join) {
      failures.emplace_back("cannot join " + _destShown + kSharesFolder + "/" + shared +
                            ": no form writes such a file");
      continue;
    }
    try {
      JoinShares(shared, join, stop);
    } catch (const std::exception& e) {
      failures.emplace_back(std::string(e.what()) + "; its events wait in " + _destShown + kSharesFolder +
                                " for the next run into the folder",
                            EventForms::ErrorNumberOf(e));
    }
  }
  // Gone once empty; another run's shares keep it.
  rmdir(shares.c_str());
}

void SharedFileJoin::JoinShares(const std::string& shared, const Join& join, const std::function<bool()>& stop) const {
  const std::string folder = _destPath + "/" + kSharesFolder + "/" + shared;
  const std::string target = _destPath + "/" + shared;
  const std::string output = _folder.path() + "/joined-" + shared;
  for (;;) {
    const std::vector<std::string> shares = SharesIn(folder);
    if (shares.empty()) break;
    EventViewer::FileStamp stamp;
    const bool existed = EventViewer::FileStamp::Of(target, stamp);
    try {
      // Outside the turn: the join takes as long as the file is large.
      join(target, shares, output);
    } catch (const EventForms::FormError&) {
      // A share another joiner has taken in meanwhile: joined again from what is there now.
      if (!Unchanged(target, existed, stamp) || SharesIn(folder) != shares) continue;
      throw;
    }
    const FolderTurn turn(_destPath, _destShown, _folder.path(), stop);
    if (!turn.held()) break;
    // Another joiner put its file in place meanwhile: joined again, from that one.
    if (!Unchanged(target, existed, stamp)) continue;
    if (rename(output.c_str(), target.c_str()) != 0) EventForms::ThrowSystemError("cannot put", target + " in place");
    for (const std::string& share : shares) unlink(share.c_str());
    rmdir(folder.c_str());
    break;
  }
  unlink(output.c_str());
}

}  // namespace EvExport
