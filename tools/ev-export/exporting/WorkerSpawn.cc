#include "ev-export/exporting/WorkerSpawn.hh"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "ev-export/command/InstalledData.hh"

namespace EvExport {
namespace {

constexpr const char* kOwnExecutable = "/proc/self/exe";

// What posix_spawn is told besides the program, released once it is done.
class SpawnPlan {
 public:
  SpawnPlan() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;
  ~SpawnPlan() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Throws, saying why no worker starts, when a posix_spawn call says failure.
void Check(int failure, const std::string& what) {
  if (failure != 0) throw std::system_error(failure, std::generic_category(), what);
}

}  // namespace

std::string WorkerExecutable() {
  if (access(kOwnExecutable, X_OK) == 0) return kOwnExecutable;
  return RunningExecutable();
}

pid_t SpawnWorker(const std::string& executable, const FileIO::FileDescriptor& channel) {
  // Put in place by a dup2, which leaves a descriptor already in place to be closed at exec: so one of another number.
  FileIO::FileDescriptor elsewhere;
  int handed = channel.get();
  if (handed == kWorkerChannel) {
    elsewhere.reset(fcntl(handed, F_DUPFD_CLOEXEC, kWorkerChannel + 1));
    if (!elsewhere) throw std::system_error(errno, std::generic_category(), "cannot hand a worker its socket");
    handed = elsewhere.get();
  }
  SpawnPlan plan;
  const std::string planning = "cannot plan a worker's start";
  Check(posix_spawn_file_actions_adddup2(&plan.actions, handed, kWorkerChannel), planning);
  // Whatever the command holds open without close-on-exec (a lock, another worker's socket) stays the command's.
  Check(posix_spawn_file_actions_addclosefrom_np(&plan.actions, kWorkerChannel + 1), planning);
  // Ctrl-C goes to every process of the terminal's group: one that came before the worker could take it would end
  // it, so it waits, blocked, until the worker has set how it takes one.
  sigset_t mask;
  Check(pthread_sigmask(SIG_SETMASK, nullptr, &mask), planning);
  sigaddset(&mask, SIGINT);
  Check(posix_spawnattr_setsigmask(&plan.attributes, &mask), planning);
  Check(posix_spawnattr_setflags(&plan.attributes, POSIX_SPAWN_SETSIGMASK), planning);
  std::string program = "ev-export";
  std::string mode = kWorkerMode;
  char* const argv[] = {program.data(), mode.data(), nullptr};
  pid_t pid = -1;
  Check(posix_spawn(&pid, executable.c_str(), &plan.actions, &plan.attributes, argv, environ),
        "cannot start a worker process from " + executable);
  return pid;
}

}  // namespace EvExport
