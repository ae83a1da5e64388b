#pragma once

#include <functional>

namespace formstest {

// Runs each writer in a child process of its own, all let go at the same
// moment, and waits for them; true when every one exited with status 0. A
// writer ends its process by returning (status 0) or by throwing (status 1).
bool RunConcurrently(int writers, const std::function<void(int writer)>& write);

}  // namespace formstest
