#include "ev-export/exporting/WorkerPool.hh"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include "ev-export/command/Interruption.hh"
#include "ev-export/exporting/SpillFormMaker.hh"
#include "ev-export/exporting/WireFormat.hh"
#include "ev-export/exporting/WorkerSpawn.hh"

namespace EvExport {
namespace {

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

}  // namespace

WorkerPool::WorkerPool(int workers, ExportOptions options, std::string datacards,
                       EventViewer::EVExportSettings settings, const RunFolder& folder)
    : _options(std::move(options)),
      _datacards(std::move(datacards)),
      _settings(std::move(settings)),
      _folder(folder),
      _executable(WorkerExecutable()),
      // One waiting, one exported and, with forms, one whose forms are made.
      _capacity(NeedsWorkerStage(_options.forms) ? 3 : 2),
      _workers(static_cast<size_t>(workers)) {
  std::string why;
  size_t started = 0;
  for (auto& worker : _workers) {
    try {
      Start(worker);
      ++started;
    } catch (const std::system_error& e) {
      why = e.what();
    }
  }
  if (started == 0) throw std::runtime_error("cannot start a worker: " + why);
}

WorkerPool::~WorkerPool() {
  for (auto& worker : _workers) Stop(worker);
}

std::size_t WorkerPool::Worker::Waiting() const {
  return static_cast<std::size_t>(
      std::count_if(inHand.begin(), inHand.end(), [](const Held& held) { return !held.started; }));
}

bool WorkerPool::CanTake() const {
  return std::any_of(_workers.begin(), _workers.end(), [this](const Worker& w) { return w.inHand.size() < _capacity; });
}

void WorkerPool::Take(long sequence, const std::string& text) { Place(Held{SpillTask{sequence, text}}); }

void WorkerPool::Place(Held held) {
  if (_abandoned || Interruption::Abandoning()) {
    _ready.push_back(
        Lost(held.task.sequence, "abandoned: the run was asked to terminate before this spill was exported"));
    return;
  }
  // The readiest: the fewest spills waiting, then the fewest in hand; an empty slot counts as idle.
  Worker* chosen = nullptr;
  for (auto& worker : _workers) {
    if (worker.inHand.size() >= _capacity) continue;
    if (!chosen || std::make_pair(worker.Waiting(), worker.inHand.size()) <
                       std::make_pair(chosen->Waiting(), chosen->inHand.size())) {
      chosen = &worker;
    }
  }
  if (!chosen) {
    _ready.push_back(Lost(held.task.sequence, "no worker was free to export it"));
    return;
  }
  if (chosen->pid < 0) {
    try {
      Start(*chosen);
    } catch (const std::system_error& e) {
      _ready.push_back(Lost(held.task.sequence, std::string("no worker could be started to export it: ") + e.what()));
      return;
    }
  }
  AppendMessage(chosen->unsent, held.task);
  chosen->inHand.push_back(std::move(held));
  // What the socket does not take now is written as it takes it, while Next waits.
  if (!Flush(*chosen)) Lose(*chosen);
}

bool WorkerPool::Flush(Worker& worker) {
  const bool alive = SendWithoutWaiting(worker.channel, worker.unsent, worker.sent);
  if (worker.sent == worker.unsent.size()) {
    std::string().swap(worker.unsent);  // its room too: a spill line may be large
    worker.sent = 0;
  } else if (worker.sent >= worker.unsent.size() / 2) {
    // What the socket took goes, or a worker that never quite catches up would
    // have every line of the run kept here; dropped at half, so each byte is moved once at most.
    worker.unsent.erase(0, worker.sent);
    worker.sent = 0;
  }
  return alive;
}

bool WorkerPool::Next(SpillOutcome& outcome, bool interruptible, int input) {
  for (;;) {
    if (Interruption::Abandoning() && !_abandoned) Abandon();
    if (!_ready.empty()) {
      outcome = std::move(_ready.front());
      _ready.pop_front();
      return true;
    }
    std::vector<pollfd> waits;
    std::vector<Worker*> waiting;
    for (auto& worker : _workers) {
      if (worker.inHand.empty()) continue;
      const short events = static_cast<short>(POLLIN | (worker.unsent.empty() ? 0 : POLLOUT));
      waits.push_back({worker.channel.get(), events, 0});
      waiting.push_back(&worker);
    }
    if (waits.empty()) return false;
    if (input >= 0) waits.push_back({input, POLLIN, 0});
    // Woken now and then besides: a termination request that came just before the wait must not wait for a worker.
    constexpr int kLookAgainMs = 200;
    int ready = 0;
    while ((ready = poll(waits.data(), waits.size(), kLookAgainMs)) <= 0) {
      if (ready < 0 && errno != EINTR) {
        throw std::runtime_error(std::string("cannot wait for the workers: ") + std::strerror(errno));
      }
      if (interruptible && Interruption::Requested()) return false;
      if (Interruption::Abandoning()) break;
    }
    if (ready <= 0) continue;
    bool answered = false;
    for (size_t i = 0; i < waiting.size() && !answered; ++i) {
      Worker& worker = *waiting[i];
      const short events = waits[i].revents;
      if (events == 0) continue;
      if ((events & POLLOUT) && !Flush(worker)) {
        Lose(worker);
        continue;
      }
      if (events & (POLLIN | POLLHUP | POLLERR)) answered = Receive(worker, outcome);
    }
    if (answered) return true;
    if (_ready.empty() && input >= 0 && waits.back().revents != 0) return false;  // the input came first
  }
}

bool WorkerPool::Receive(Worker& worker, SpillOutcome& outcome) {
  std::string bytes;
  if (!ReceiveFrame(worker.channel, bytes)) {
    Lose(worker);  // it ended: how is told by Stop
    return false;
  }
  WorkerReport report;
  std::string fault = ReadMessage(bytes, report);
  if (fault.empty() && worker.inHand.empty()) fault = "a message while it held no spill";
  if (fault.empty()) {
    if (auto* answered = std::get_if<SpillOutcome>(&report)) {
      // A worker answers for its spills in the order it was given them.
      const long due = worker.inHand.front().task.sequence;
      if (answered->sequence == due) {
        outcome = std::move(*answered);
        worker.inHand.pop_front();
        return true;
      }
      fault = "the outcome of spill " + std::to_string(answered->sequence) + " handed out where that of spill " +
              std::to_string(due) + " was due";
    } else {
      const long sequence = std::get<SpillStarted>(report).sequence;
      const auto held = std::find_if(worker.inHand.begin(), worker.inHand.end(),
                                     [sequence](const Held& h) { return h.task.sequence == sequence; });
      if (held != worker.inHand.end()) {
        held->started = true;
        std::string().swap(held->task.text);  // no other worker takes a started spill over: let it go
        return false;
      }
      fault = "the start of spill " + std::to_string(sequence) + " handed out, which it was not given";
    }
  }
  Lose(worker, fault);
  return false;
}

int WorkerPool::AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void WorkerPool::Start(Worker& worker) {
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make a socket");
  }
  FileIO::FileDescriptor ours(channel[0]);
  const FileIO::FileDescriptor theirs(channel[1]);
  std::string setup;
  AppendMessage(setup, WorkerSetup{_options.commandLine, _datacards, _settings, _folder.path(), _nextExporter++,
                                   Interruption::Requested()});
  worker = Worker{};
  worker.pid = SpawnWorker(_executable, theirs);
  worker.channel = std::move(ours);
  // Taken at once: a worker reads its setup before anything else.
  if (!SendFrames(worker.channel, setup)) {
    const int error = errno;
    const std::string ended = Stop(worker);
    throw std::system_error(error, std::generic_category(), "a new worker " + ended + " before it took its setup");
  }
}

std::string WorkerPool::Stop(Worker& worker) {
  if (worker.pid < 0) return "";
  worker.channel.reset();  // no more spills: the worker ends after the one in hand
  int status = 0;
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker = Worker{};
  return HowItEnded(status);
}

void WorkerPool::Abandon() {
  _abandoned = true;
  for (auto& worker : _workers) {
    if (worker.pid < 0) continue;
    kill(worker.pid, SIGKILL);
    const std::deque<Held> inHand = std::move(worker.inHand);
    Stop(worker);
    for (const Held& held : inHand) {
      _ready.push_back(
          Lost(held.task.sequence, "abandoned: the run was asked to terminate before this spill was finished"));
    }
  }
}

void WorkerPool::Lose(Worker& worker, const std::string& fault) {
  // A worker that breaks the messages cannot be trusted with what it holds.
  if (!fault.empty()) kill(worker.pid, SIGKILL);
  std::deque<Held> inHand = std::move(worker.inHand);
  const std::string ended = Stop(worker);
  const std::string why =
      fault.empty() ? "the worker exporting it " + ended
                    : "the worker exporting it sent a message that cannot be read (" + fault + "), so it was stopped";
  for (Held& held : inHand) {
    // After a termination request no spill goes to another worker.
    if (held.started || held.handedOver || Interruption::Abandoning()) {
      _ready.push_back(Lost(held.task.sequence, why));
      continue;
    }
    // Never started: another worker exports it.
    held.handedOver = true;
    Place(std::move(held));
  }
}

SpillOutcome WorkerPool::Lost(long sequence, const std::string& why) {
  SpillOutcome outcome;
  outcome.sequence = sequence;
  outcome.failed = true;
  outcome.filesKept = false;
  outcome.error.message = why + "; the files of this spill are not kept";
  return outcome;
}

}  // namespace EvExport
