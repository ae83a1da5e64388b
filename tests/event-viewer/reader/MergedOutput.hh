#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace evtest {

// Standard output and standard error captured together, in the order written.
class MergedOutput {
 public:
  MergedOutput() : _saved_stderr(dup(STDERR_FILENO)) {
    testing::internal::CaptureStdout();
    dup2(STDOUT_FILENO, STDERR_FILENO);
  }
  MergedOutput(const MergedOutput&) = delete;
  MergedOutput& operator=(const MergedOutput&) = delete;

  std::string Take() {
    std::fflush(stderr);
    dup2(_saved_stderr, STDERR_FILENO);
    close(_saved_stderr);
    return testing::internal::GetCapturedStdout();
  }

 private:
  int _saved_stderr;
};

}  // namespace evtest
