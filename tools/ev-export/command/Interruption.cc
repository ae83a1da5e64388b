#include "ev-export/command/Interruption.hh"

#include <csignal>

namespace EvExport {
namespace {

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t abandoning = 0;

void OnSignal(int signal) {
  requested = signal;
  if (signal != SIGINT) abandoning = 1;
}

}  // namespace

void Interruption::Install() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read from a terminal or pipe returns, so the run can stop
  // while it waits for input. SA_RESETHAND: the second signal acts as usual.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool Interruption::Requested() { return requested != 0; }

int Interruption::Signal() { return requested; }

bool Interruption::Abandoning() { return abandoning != 0; }

}  // namespace EvExport
