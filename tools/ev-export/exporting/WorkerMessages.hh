#pragma once

#include <string>
#include <variant>
#include <vector>

#include "ev-export/exporting/SpillOutcome.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// The messages between the command and a worker, one frame each: the kind of
// message as its first number, then its fields as the tables in
// WorkerMessages.cc describe them. Both ends are one build, so the bytes need
// not outlast a run; a frame that breaks them is refused, saying where.

// The command's first message to a new worker: what it needs to export as the
// command would.
struct WorkerSetup {
  std::vector<std::string> commandLine;  // the command's options, which the worker reads as it did
  std::string datacards;                 // the text the reducers are born with
  EventViewer::EVExportSettings settings;
  std::string runFolder;     // the run's hidden folder, which the command made and removes
  int exporter = 0;          // the number of the worker's own working folder in it
  bool interrupted = false;  // the run was interrupted already: a second Ctrl-C ends the worker too
};

// A spill for the worker to export.
struct SpillTask {
  long sequence = 0;
  std::string text;
};

// The worker has started to export the spill: no other worker may take it over.
struct SpillStarted {
  long sequence = 0;
};

// What a worker sends the command.
using WorkerReport = std::variant<SpillStarted, SpillOutcome>;

// Each appends the message's frame to frames.
void AppendMessage(std::string& frames, const WorkerSetup& setup);
void AppendMessage(std::string& frames, const SpillTask& task);
void AppendMessage(std::string& frames, const SpillStarted& started);
void AppendMessage(std::string& frames, const SpillOutcome& outcome);

// Each reads the frame's bytes into the message, which keeps nothing it held
// before. Returns what is wrong with the frame, empty when nothing is: the
// message then holds every field of it.
std::string ReadMessage(const std::string& frame, WorkerSetup& setup);
std::string ReadMessage(const std::string& frame, SpillTask& task);
std::string ReadMessage(const std::string& frame, WorkerReport& report);

}  // namespace EvExport
