#include "ev-export/exporting/WorkerPool.hh"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "ev-export/command/Interruption.hh"
#include "ev-export/exporting/FormStage.hh"
#include "ev-export/exporting/SpillExporter.hh"
#include "ev-export/exporting/SpillFormMaker.hh"
#include "ev-export/exporting/WireFormat.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/output/OutputCapture.hh"

namespace EvExport {
namespace {

bool DecodeTask(const std::string& bytes, long& sequence, std::string& text) {
  WireReader in(bytes);
  std::int64_t value = 0;
  if (!in.Int(value) || !in.Text(text)) return false;
  sequence = static_cast<long>(value);
  return true;
}

// What a worker's frame tells: the first number of every frame it sends.
enum Told : std::int64_t { kStarted = 0, kOutcome = 1 };

std::string EncodeStarted(long sequence) {
  WireWriter out;
  out.Int(kStarted);
  out.Int(sequence);
  return out.bytes();
}

std::string EncodeOutcome(const SpillOutcome& o) {
  WireWriter out;
  out.Int(kOutcome);
  for (std::int64_t value :
       {std::int64_t(o.sequence), std::int64_t(o.spillNumber), std::int64_t(o.attempted), std::int64_t(o.announced),
        std::int64_t(o.failed), std::int64_t(o.error.line), std::int64_t(o.error.column), std::int64_t(o.output.size()),
        std::int64_t(o.formFailures.size()), std::int64_t(o.formTexts.size()), std::int64_t(o.eventFiles.size()),
        std::int64_t(o.error.systemError)}) {
    out.Int(value);
  }
  out.Text(o.error.message);
  for (const auto& chunk : o.output) {
    out.Int(chunk.stream);
    out.Text(chunk.text);
  }
  for (const auto& failure : o.formFailures) {
    out.Int(failure.error());
    out.Text(failure.what());
  }
  for (const auto& text : o.formTexts) {
    out.Text(text.form);
    out.Text(text.event);
    out.Text(text.key);
    out.Text(text.text);
  }
  for (const auto& name : o.eventFiles) out.Text(name);
  return out.bytes();
}

// Reads an outcome from in, past the frame's first number.
bool DecodeOutcome(WireReader& in, SpillOutcome& o) {
  o = SpillOutcome();  // nothing left from an outcome the object held before
  std::int64_t v[12] = {};
  for (auto& value : v) {
    if (!in.Int(value)) return false;
  }
  o.sequence = static_cast<long>(v[0]);
  o.spillNumber = static_cast<int>(v[1]);
  o.attempted = static_cast<long>(v[2]);
  o.announced = v[3] != 0;
  o.failed = v[4] != 0;
  o.error.line = static_cast<long>(v[5]);
  o.error.column = static_cast<long>(v[6]);
  o.error.systemError = static_cast<int>(v[11]);
  if (!in.Text(o.error.message)) return false;
  // Every chunk, failure, text and name takes at least the eight bytes of its length.
  if (!in.Fits(v[7])) return false;
  o.output.resize(static_cast<size_t>(v[7]));
  for (auto& chunk : o.output) {
    std::int64_t stream = 0;
    if (!in.Int(stream) || !in.Text(chunk.text)) return false;
    chunk.stream = static_cast<int>(stream);
  }
  if (!in.Fits(v[8])) return false;
  o.formFailures.reserve(static_cast<size_t>(v[8]));
  for (std::int64_t i = 0; i < v[8]; ++i) {
    std::int64_t error = 0;
    std::string message;
    if (!in.Int(error) || !in.Text(message)) return false;
    o.formFailures.emplace_back(message, static_cast<int>(error));
  }
  if (!in.Fits(v[9])) return false;
  o.formTexts.resize(static_cast<size_t>(v[9]));
  for (auto& text : o.formTexts) {
    if (!in.Text(text.form) || !in.Text(text.event) || !in.Text(text.key) || !in.Text(text.text)) return false;
  }
  if (!in.Fits(v[10])) return false;
  o.eventFiles.resize(static_cast<size_t>(v[10]));
  for (auto& name : o.eventFiles) {
    if (!in.Text(name)) return false;
  }
  return true;
}

// Closes every descriptor a new worker took over from the command but the
// standard streams and keep: a lock the command held at the fork (an archive
// commit's, on another thread) would else stay held as long as the worker lives.
void CloseInheritedDescriptors(int keep) {
  std::vector<int> inherited;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    int descriptor = -1;
    const std::string name = it->path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), descriptor).ec == std::errc() && descriptor > 2 &&
        descriptor != keep) {
      inherited.push_back(descriptor);
    }
  }
  // Closed once the listing is done: its own descriptor is among them.
  for (int descriptor : inherited) close(descriptor);
}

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

void WorkerPool::Take(long sequence, const std::string& text) { Place(Held{sequence, text}); }

void WorkerPool::Place(Held held) {
  if (_abandoned || Interruption::Abandoning()) {
    _ready.push_back(Lost(held.sequence, "abandoned: the run was asked to terminate before this spill was exported"));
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
    _ready.push_back(Lost(held.sequence, "no worker was free to export it"));
    return;
  }
  if (chosen->pid < 0) {
    try {
      Start(*chosen);
    } catch (const std::system_error& e) {
      _ready.push_back(Lost(held.sequence, std::string("no worker could be started to export it: ") + e.what()));
      return;
    }
  }
  // A task: the spill's sequence and text, as DecodeTask reads them.
  AppendFrame(chosen->unsent, {held.sequence}, held.text);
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
  std::int64_t told = -1;
  WireReader in(bytes);
  if (ReceiveFrame(worker.channel, bytes) && in.Int(told) && !worker.inHand.empty()) {
    if (told == kOutcome) {
      // A worker answers for its spills in the order it was given them.
      if (DecodeOutcome(in, outcome) && outcome.sequence == worker.inHand.front().sequence) {
        worker.inHand.pop_front();
        return true;
      }
    } else if (std::int64_t sequence = 0; told == kStarted && in.Int(sequence)) {
      const auto held = std::find_if(worker.inHand.begin(), worker.inHand.end(),
                                     [sequence](const Held& h) { return h.sequence == sequence; });
      if (held != worker.inHand.end()) {
        held->started = true;
        std::string().swap(held->text);  // no other worker takes a started spill over: let it go
        return false;
      }
    }
  }
  Lose(worker);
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
  FileIO::FileDescriptor theirs(channel[1]);
  const int exporter = _nextExporter++;
  // The child starts with copies of these buffers: written out once, here.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ours.reset();
    Serve(theirs, exporter);
  }
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start a process");
  worker = Worker{};
  worker.pid = pid;
  worker.channel = std::move(ours);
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
      _ready.push_back(Lost(held.sequence, "abandoned: the run was asked to terminate before this spill was finished"));
    }
  }
}

std::string WorkerPool::Lose(Worker& worker) {
  std::deque<Held> inHand = std::move(worker.inHand);
  const std::string ended = Stop(worker);
  for (Held& held : inHand) {
    // After a termination request no spill goes to another worker.
    if (held.started || held.handedOver || Interruption::Abandoning()) {
      _ready.push_back(Lost(held.sequence, "the worker exporting it " + ended));
      continue;
    }
    // Never started: another worker exports it.
    held.handedOver = true;
    Place(std::move(held));
  }
  return ended;
}

void WorkerPool::Serve(const FileIO::FileDescriptor& channel, int exporter) {
  // A termination request to the whole job (a batch system signals every process) ends a worker at once:
  // the command abandons its spills. Ctrl-C still ends it after the spill in hand.
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  // The other workers' sockets: held open here, they would hide those workers' ends.
  for (auto& other : _workers) other.channel.release();
  CloseInheritedDescriptors(channel.get());
  int status = 0;
  {
    OutputCapture capture;
    LineTap standardOutput(std::cout);
    LineTap standardError(std::cerr);
    try {
      SpillExporter spills(_datacards, _options, _folder, exporter, _settings, standardOutput, standardError);
      // What the reducer says at birth is said once, as by one process: with the first spill of the first worker.
      if (exporter != 0) capture.Take();
      const SpillFormMaker maker(_options.forms, _settings);
      // Frames go out whole from both threads: one at a time.
      std::mutex sending;
      const auto sendFrame = [&](const std::string& frame) {
        const std::lock_guard<std::mutex> lock(sending);
        return SendFrame(channel, frame);
      };
      const auto send = [&](const SpillOutcome& outcome) { return sendFrame(EncodeOutcome(outcome)); };
      // With other forms, they are made of each spill while the next one is exported.
      std::optional<FormStage> stage;
      if (NeedsWorkerStage(_options.forms)) stage.emplace(maker, _folder, send);
      std::string bytes, text;
      long sequence = 0;
      while (ReceiveFrame(channel, bytes) && DecodeTask(bytes, sequence, text)) {
        if (!sendFrame(EncodeStarted(sequence))) break;
        SpillDrawing drawing;
        SpillOutcome outcome = spills.Export(sequence, text, stage ? &drawing : nullptr);
        std::cout.flush();
        std::cerr.flush();
        outcome.output = capture.Take();
        if (!(stage ? stage->Give(std::move(outcome), std::move(drawing)) : send(outcome))) break;
      }
    } catch (const std::exception& e) {
      dprintf(2, "ev-export: a worker cannot export: %s\n", e.what());
      status = 1;
    }
  }
  // No destructor of what this process copied from the command may run here.
  _exit(status);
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
