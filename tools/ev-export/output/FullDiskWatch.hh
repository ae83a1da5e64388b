#pragma once

#include <string>
#include <utility>

namespace EvExport {

// Tells a full disk (or a full quota) from other failures to write: asked
// after a failure, it tries to take room for a file in the run's folder,
// which lies on the output folder's file system. Once it has found the file
// system full it stays so: the run is to stop. It tries at most once a spill.
class FullDiskWatch {
 public:
  explicit FullDiskWatch(std::string folder) : _folder(std::move(folder)) {}

  // A new spill: the next Check tries again.
  void NextSpill() { _tried = false; }
  // Whether the file system is full, after a failed call whose errno was
  // error (0 when none is known): full when the error says so, else when no
  // room can be taken, which is tried once a spill. A write that failed for
  // want of room may have freed what it held, so its own error is the surer sign.
  bool Check(int error);

  bool full() const { return _error != 0; }
  // Why: ENOSPC or EDQUOT; 0 while not full.
  int error() const { return _error; }
  // The same in words: "No space left on device", "Disk quota exceeded".
  std::string cause() const;

 private:
  // Full when no room can be taken, tried once a spill.
  bool TryRoom();

  std::string _folder;  // where room is tried for
  bool _tried = false;
  int _error = 0;
};

}  // namespace EvExport
