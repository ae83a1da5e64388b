#pragma once

#include <functional>
#include <string>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// The output folder's turn: an exclusive flock on the folder itself, held by
// the runs that share it for the short steps that change its shared files
// (putting a joined file in place, deciding which run joins). Waiting for it
// ends when stop() says so; once a few seconds have passed, the wait says
// which run holds the turn (its host and process), found through the marker
// the holder leaves in its working folder while it holds it.
class FolderTurn {
 public:
  // Waits for the turn. Without flock on the file system it goes on without one.
  // held() is false when stop() ended the wait.
  FolderTurn(const std::string& destPath, const std::string& destShown, const std::string& runFolder,
             const std::function<bool()>& stop);
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;
  ~FolderTurn();

  bool held() const { return _held; }

  // Seconds of waiting before the wait is told.
  static constexpr double kQuietSeconds = 5.0;

 private:
  FileIO::FileDescriptor _folder;
  std::string _marker;  // in the run's working folder while the turn is held
  bool _held = false;
};

}  // namespace EvExport
