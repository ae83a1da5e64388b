/*
 * Polls for an exclusive flock on the output folder and keeps it until destruction. Once locked,
 * the holder creates a marker in its own run folder, which waiting runs look up to name it. A
 * folder that cannot be opened leaves held() false without any wait.
 */
#include "ev-export/output/FolderTurn.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

#include "ev-export/output/RunFolder.hh"

namespace EvExport {
namespace {

constexpr const char* kHoldsTheTurn = "holds-the-turn";

}  // namespace

FolderTurn::FolderTurn(const std::string& destPath, const std::string& destShown, const std::string& runFolder,
                       const std::function<bool()>& stop) {
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, and with it the
  // lock.
  _folder.reset(open(destPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!_folder) return;
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    if (flock(_folder.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      _held = true;  // no flock here: on without it, as the lock's users always did
      _folder.reset();
      return;
    }
    // Asked only after a failed try, so a free turn is taken even when a stop is already
    // requested.
    if (stop()) {
      _folder.reset();
      return;
    }
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (!told && waited.count() >= kQuietSeconds) {
      told = true;
      const std::string holder = RunHoldingMarker(destPath, kHoldsTheTurn);
      std::cerr << "ev-export: waiting for the turn on " << destShown << " held by "
                << (holder.empty() ? std::string("another run") : holder) << std::endl;
    }
    // Polled, not waited for in flock: a signal that asks to stop must end the wait at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  _held = true;
  _marker = runFolder + "/" + kHoldsTheTurn;
  const FileIO::FileDescriptor marker(open(_marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  // The turn holds without its marker; the empty path tells the destructor there is nothing to
  // unlink.
  if (!marker) _marker.clear();
}

FolderTurn::~FolderTurn() {
  // The marker goes before the lock, so it does not name this run once another can hold the turn.
  if (!_marker.empty()) unlink(_marker.c_str());
  _folder.reset();
}

}  // namespace EvExport
