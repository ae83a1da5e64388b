/*
 * Runs a function in a forked child and reports how it ended and what it printed. The child sends
 * its streams to two files, takes on the limits asked for, runs the body and leaves through _exit;
 * the parent waits, then reads the files. Codes 4 to 6 mark a failed setup, apart from the 3 of a
 * thrown exception.
 */
#include "tests/reliability/ChildRun.hh"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <stdexcept>

#include "tests/support/TemporaryFolder.hh"

namespace reliability {
namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

bool ChildResult::exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string ChildResult::describe() const {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

ChildResult RunChild(const std::function<void()>& body, rlim_t fileSizeLimit, bool unprivileged) {
  // The child's captured streams live outside the test's folders, which a test may lock or close.
  const testsupport::TemporaryFolder logs("ev-reliability-logs");
  const std::string outFile = logs / "out";
  const std::string errFile = logs / "err";
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(4);
    if (fileSizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit changes; the hard one stays as read.
      limit.rlim_cur = fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
    }
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(6);
    int code = 0;
    try {
      body();
    } catch (const std::exception& e) {
      std::cerr << "thrown: " << e.what() << std::endl;
      code = 3;
    }
    std::cout.flush();
    std::cerr.flush();
    // _exit skips the exit handlers and static destructors inherited from the parent.
    _exit(code);
  }
  ChildResult result;
  while (waitpid(child, &result.status, 0) < 0) {
  }
  result.out = testsupport::ReadFile(outFile);
  result.err = testsupport::ReadFile(errFile);
  return result;
}

}  // namespace reliability
