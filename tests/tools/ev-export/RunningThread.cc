// Preloaded into ev-export by a test: a thread that runs as long as the
// process does, started before main as a library's own thread would be, so
// that the test sees workers started while the command has a thread besides
// its own. It takes no signal, which stay the main thread's.
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

struct RunningThread {
  RunningThread() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread([] {
      for (;;) pause();
    }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
} running;

}  // namespace
