#include "ev-export/exporting/WorkerProcess.hh"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "ev-export/command/Interruption.hh"
#include "ev-export/command/OptionTable.hh"
#include "ev-export/exporting/FormStage.hh"
#include "ev-export/exporting/SpillExporter.hh"
#include "ev-export/exporting/SpillFormMaker.hh"
#include "ev-export/exporting/WireFormat.hh"
#include "ev-export/exporting/WorkerMessages.hh"
#include "ev-export/exporting/WorkerSpawn.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/output/OutputCapture.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {
namespace {

// Whether the descriptor is a stream socket of this machine whose pair the
// parent process made: the command, with the socket it hands each worker.
bool MadeByTheParent(int descriptor) {
  int domain = 0;
  int type = 0;
  ucred peer{};
  socklen_t size = sizeof domain;
  if (getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX) return false;
  size = sizeof type;
  if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
  size = sizeof peer;
  return getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == getppid();
}

// Exports the spills the command sends on the channel as the setup says, until it closes the channel.
void Serve(const FileIO::FileDescriptor& channel, const WorkerSetup& setup) {
  const ExportOptions options = ParseOptions(setup.commandLine);
  const RunFolder folder(setup.runFolder, RunFolder::MadeByTheCommand{});
  OutputCapture capture;
  LineTap standardOutput(std::cout);
  LineTap standardError(std::cerr);
  SpillExporter spills(setup.datacards, options, folder, setup.exporter, setup.settings, standardOutput, standardError);
  // What the reducer says at birth is said once, as by one process: with the first spill of the first worker.
  if (setup.exporter != 0) capture.Take();
  const SpillFormMaker maker(options.forms, setup.settings);
  // Frames go out whole from both threads: one at a time.
  std::mutex sending;
  const auto send = [&](const auto& message) {
    std::string frame;
    AppendMessage(frame, message);
    const std::lock_guard<std::mutex> lock(sending);
    return SendFrames(channel, frame);
  };
  const auto sendOutcome = [&](const SpillOutcome& outcome) { return send(outcome); };
  // With other forms, they are made of each spill while the next one is exported.
  std::optional<FormStage> stage;
  if (NeedsWorkerStage(options.forms)) stage.emplace(maker, folder, sendOutcome);
  std::string bytes;
  SpillTask task;
  while (ReceiveFrame(channel, bytes)) {
    const std::string fault = ReadMessage(bytes, task);
    if (!fault.empty()) throw std::runtime_error("the command's message cannot be read: " + fault);
    if (!send(SpillStarted{task.sequence})) break;
    SpillDrawing drawing;
    SpillOutcome outcome = spills.Export(task.sequence, task.text, stage ? &drawing : nullptr);
    std::cout.flush();
    std::cerr.flush();
    outcome.output = capture.Take();
    if (!(stage ? stage->Give(std::move(outcome), std::move(drawing)) : sendOutcome(outcome))) break;
  }
}

}  // namespace

bool IsWorkerCommandLine(int argc, char** argv) { return argc == 2 && std::strcmp(argv[1], kWorkerMode) == 0; }

int RunWorkerProcess() {
  if (!MadeByTheParent(kWorkerChannel)) {
    std::cerr << "ev-export: " << kWorkerMode
              << " is how ev-export starts its own worker processes, each on a socket it makes for it; "
                 "it does not run by itself"
              << std::endl;
    return 2;
  }
  const FileIO::FileDescriptor channel(kWorkerChannel);
  // Not for what an export may start in turn.
  fcntl(channel.get(), F_SETFD, FD_CLOEXEC);
  std::string bytes;
  WorkerSetup setup;
  if (!ReceiveFrame(channel, bytes)) {
    std::cerr << "ev-export: a worker got no setup: its command closed the socket first" << std::endl;
    return 1;
  }
  const std::string fault = ReadMessage(bytes, setup);
  if (!fault.empty()) {
    std::cerr << "ev-export: a worker cannot read its setup: " << fault << std::endl;
    return 1;
  }
  Interruption::InstallInWorker(setup.interrupted);
  try {
    Serve(channel, setup);
  } catch (const std::exception& e) {
    std::cerr << "ev-export: a worker cannot export: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace EvExport
