#pragma once

#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

#include "ExportOptions.hh"
#include "FileDescriptor.hh"
#include "RunFolder.hh"
#include "SpillRunner.hh"

namespace EvExport {

// Worker processes, forked from this one once the run is set up, each with a
// SpillExporter of its own (so a reducer and a working folder of its own).
// What a worker's export writes is held back and comes with the outcome, so
// that the job passes it on whole and in input order. With other forms than
// the plain files, a worker makes them on a second thread (FormStage) while it
// exports the next spill, and holds a third spill besides, so that it never
// waits while the command writes an archive. A worker that dies fails the
// spills it had, whose files may be partial, and is replaced.
class WorkerPool : public SpillRunner {
 public:
  // Each worker exports with the run's options and datacards into folder (not
  // owned). Throws std::runtime_error when not one worker can be started.
  WorkerPool(int workers, ExportOptions options, std::string datacards, const RunFolder& folder);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Tells every worker that no spill follows and waits for it to end.
  ~WorkerPool() override;

  bool CanTake() const override;
  void Take(long sequence, const std::string& text) override;
  bool Next(SpillOutcome& outcome, bool interruptible, int input) override;

  // The cores this process may run on, at least 1.
  static int AvailableCores();

 private:
  struct Worker {
    pid_t pid = -1;                  // -1: none running in this slot
    FileIO::FileDescriptor channel;  // the socket the worker takes its spills from and answers on
    std::deque<long> inHand;         // sequences of the spills it was given and has not answered for, in order
  };

  // Starts a worker in the slot. Throws std::system_error saying why it cannot.
  void Start(Worker& worker);
  // Closes the slot's socket and waits for its worker; says how it ended. What
  // it had in hand is forgotten: the caller fails those spills.
  std::string Stop(Worker& worker);
  // Stops the slot's worker and fails every spill it had in hand; says how it ended.
  std::string Lose(Worker& worker);
  [[noreturn]] void Serve(const FileIO::FileDescriptor& channel, int exporter);
  static SpillOutcome Lost(long sequence, const std::string& why);

  const ExportOptions _options;
  const std::string _datacards;
  const RunFolder& _folder;  // not owned
  const size_t _capacity;  // spills a worker holds at a time
  std::vector<Worker> _workers;
  std::deque<SpillOutcome> _ready;  // outcomes of spills that never reached a worker
  int _nextExporter = 0;            // a new worker gets a working folder never used before
};

}  // namespace EvExport
