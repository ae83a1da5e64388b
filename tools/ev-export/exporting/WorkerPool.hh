#pragma once

#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

#include "ev-export/command/ExportOptions.hh"
#include "ev-export/exporting/SpillRunner.hh"
#include "ev-export/exporting/WorkerMessages.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-viewer/EVExportSettings.hh"
#include "file-io/FileDescriptor.hh"

namespace EvExport {

// Worker processes (WorkerProcess.hh), started from this command's own
// executable once the run is set up, each with a SpillExporter of its own (so
// a reducer and a working folder of its own). What a worker's export writes is
// held back and comes with the outcome, so that the job passes it on whole
// and in input order.
//
// Spills go to the worker that is readiest (the fewest waiting in its queue,
// then the fewest in hand), and a worker holds one spill waiting besides what
// it works on, so that it never waits for the command; the command never
// waits on one worker's socket either: what a worker has not yet read is kept
// and written as its socket takes it, while the others are served. A worker
// says when it starts to export a spill. One that dies fails the spill it was
// exporting and, with other forms, the one whose forms it was making: their
// files may be partial. The spills it had not started go to another worker
// (once: a spill that outlives a second worker fails), and the slot gets a
// new worker.
class WorkerPool : public SpillRunner {
 public:
  // Each worker exports with the run's options and datacards into folder (not
  // owned). Throws std::runtime_error when not one worker can be started.
  WorkerPool(int workers, ExportOptions options, std::string datacards, EventViewer::EVExportSettings settings,
             const RunFolder& folder);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Tells every worker that no spill follows and waits for it to end.
  ~WorkerPool() override;

  bool CanTake() const override;
  void Take(long sequence, const std::string& text) override;
  bool Next(SpillOutcome& outcome, bool interruptible, int input) override;
  long Holds() const override { return static_cast<long>(_capacity * _workers.size()); }

  // The cores this process may run on, at least 1.
  static int AvailableCores();

 private:
  // A spill given to a worker and not yet answered for.
  struct Held {
    SpillTask task;           // its text kept until started: another worker may have to take it over
    bool started = false;     // as the worker said
    bool handedOver = false;  // given to a second worker, after the first died
  };
  struct Worker {
    pid_t pid = -1;                  // -1: none running in this slot
    FileIO::FileDescriptor channel;  // the socket the worker takes its spills from and answers on
    std::deque<Held> inHand;         // the spills it was given and has not answered for, in order
    std::string unsent;              // frames of spills it was given, not yet all taken by its socket
    std::size_t sent = 0;            // bytes of unsent the socket has taken

    std::size_t Waiting() const;  // spills it has not started
  };

  // Starts a worker in the slot and hands it its setup. Throws std::system_error saying why it cannot.
  void Start(Worker& worker);
  // Closes the slot's socket and waits for its worker; says how it ended. What
  // it had in hand is forgotten: the caller fails those spills.
  std::string Stop(Worker& worker);
  // Stops the slot's worker, fails the spills it had started and hands the
  // others to another. A fault, when given, is a message of the worker that
  // cannot be read: it is killed at once, and the failures say so.
  void Lose(Worker& worker, const std::string& fault = std::string());
  // On a termination request: ends every worker at once; each spill it held
  // comes back abandoned, its files not kept.
  void Abandon();
  // Gives the spill to the readiest worker with room, starting one in an empty slot if need be.
  void Place(Held held);
  // Writes what the worker's socket takes of its unsent frames; false when the worker is gone.
  bool Flush(Worker& worker);
  // Takes in one frame of the worker: true with outcome set when it answered for a spill.
  bool Receive(Worker& worker, SpillOutcome& outcome);
  static SpillOutcome Lost(long sequence, const std::string& why);

  const ExportOptions _options;
  const std::string _datacards;
  const EventViewer::EVExportSettings _settings;  // what every worker's exports write and read
  const RunFolder& _folder;                       // not owned
  const std::string _executable;                  // what workers are started from
  const size_t _capacity;                         // spills a worker holds at a time
  std::vector<Worker> _workers;
  std::deque<SpillOutcome> _ready;  // outcomes of spills that never reached a worker
  bool _abandoned = false;          // every worker ended by a termination request
  int _nextExporter = 0;            // a new worker gets a working folder never used before
};

}  // namespace EvExport
