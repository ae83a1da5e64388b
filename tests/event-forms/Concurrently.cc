/*
 * Forks one child per writer, holds them at a shared pipe and lets them go by closing its write
 * end, then reaps them and folds their exit statuses into one answer.
 */
#include "tests/event-forms/Concurrently.hh"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace formstest {

bool RunConcurrently(int writers, const std::function<void(int writer)>& write) {
  int start[2];
  if (pipe(start) != 0) return false;
  std::vector<pid_t> children;
  for (int writer = 0; writer < writers; ++writer) {
    const pid_t child = fork();
    if (child == 0) {
      // A pipe reads as ended only once no process holds its write end, so a child that kept its
      // own copy would wait forever.
      close(start[1]);
      char byte;
      // Every child waits here until the parent closes the pipe: they start together.
      while (read(start[0], &byte, 1) < 0 && errno == EINTR) {
      }
      int status = 0;
      try {
        write(writer);
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    if (child > 0) children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  bool allWell = static_cast<int>(children.size()) == writers;
  for (pid_t child : children) {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    allWell = allWell && ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return allWell;
}

}  // namespace formstest
