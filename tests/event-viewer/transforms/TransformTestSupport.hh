#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

namespace transforms_test {

// An anchored regular expression matching exactly the text followed by a line end.
inline std::string exactLine(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "\n$";
}

// What the call printed on standard output; restores the stream's precision,
// which the print operations leave changed on purpose.
inline std::string stdoutOf(const std::function<void()>& call) {
  const std::streamsize precision = std::cout.precision();
  testing::internal::CaptureStdout();
  call();
  std::string printed = testing::internal::GetCapturedStdout();
  std::cout.precision(precision);
  return printed;
}

}  // namespace transforms_test
