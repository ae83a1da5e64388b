#pragma once

#include <sys/types.h>

#include <string>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// A worker process is this command's own executable started anew (exec), in
// worker mode (WorkerProcess.hh), never a fork of the command: a fork copies
// the command's memory with the locks its other threads hold at that moment,
// which the child could never take.

// A worker's command line is the executable and this argument alone; no
// --help tells of it.
constexpr const char* kWorkerMode = "--exporting-worker";
// Where a worker finds its socket; every other descriptor but the standard
// streams is closed.
constexpr int kWorkerChannel = 3;

// The executable workers are started from: the kernel's link to this
// process's own, which stays this very build when a newer one replaces its
// file mid-run; without /proc, the file this process was started from.
std::string WorkerExecutable();

// Starts a worker from executable with channel as its socket, Ctrl-C held
// back until the worker has made ready for it. Returns the worker's process;
// throws std::system_error saying why it cannot start one.
pid_t SpawnWorker(const std::string& executable, const FileIO::FileDescriptor& channel);

}  // namespace EvExport
