#include "ev-export/command/Interruption.hh"

#include <pthread.h>

#include <csignal>

namespace EvExport {
namespace {

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t abandoning = 0;

void OnSignal(int signal) {
  requested = signal;
  if (signal != SIGINT) abandoning = 1;
}

void Take(int signal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read from a terminal or pipe returns, so the run can stop
  // while it waits for input. SA_RESETHAND: the second signal acts as usual.
  action.sa_flags = SA_RESETHAND;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void Interruption::Install() {
  Take(SIGINT);
  Take(SIGTERM);
  Take(SIGHUP);
}

void Interruption::InstallInWorker(bool interrupted) {
  if (!interrupted) Take(SIGINT);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  sigset_t ctrlC;
  sigemptyset(&ctrlC);
  sigaddset(&ctrlC, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &ctrlC, nullptr);
}

bool Interruption::Requested() { return requested != 0; }

int Interruption::Signal() { return requested; }

bool Interruption::Abandoning() { return abandoning != 0; }

}  // namespace EvExport
