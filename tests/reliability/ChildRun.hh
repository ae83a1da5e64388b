#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

namespace reliability {

// What a child process left behind: how it ended and what it printed.
struct ChildResult {
  int status = 0;  // as waitpid gives it
  std::string out;
  std::string err;

  bool exitedCleanly() const;
  std::string describe() const;  // "exit 0", "signal 11", ...
};

// Runs body in a forked child with its standard streams captured, the
// file-size limit (bytes, 0 for none) applied with SIGXFSZ ignored, and, when
// unprivileged is set, as the user nobody (so that permissions hold even
// when the suite runs as root). The child ends with 0 when body returns, 3
// when it throws.
ChildResult RunChild(const std::function<void()>& body, rlim_t fileSizeLimit = 0, bool unprivileged = false);

}  // namespace reliability
