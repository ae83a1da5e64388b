#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>

// The line filters of the geometry merge: they stream a file through a fixed
// buffer into an output, holding back at most the head of the current line.
namespace EventViewer {
namespace merge {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Copies geometry lines, dropping every line whose first 16 bytes are the
// closing root tag "</heprep:heprep>"; every kept line ends with a newline.
class GeometryLineFilter {
 public:
  explicit GeometryLineFilter(std::FILE* out) : out(out) {}

  // False when a write fails.
  bool Feed(const char* data, size_t size);
  // Text after the last newline is a line of its own and gets its newline.
  bool Finish();

 private:
  static constexpr size_t kTagLength = 16;

  std::FILE* out;  // not owned
  char head[kTagLength];
  size_t headLength = 0;
  bool decided = false;  // the current line's head is complete and judged
  bool dropping = false;
};

// Copies everything after the first three lines, ending the last line.
class DataLineFilter {
 public:
  explicit DataLineFilter(std::FILE* out) : out(out) {}

  bool Feed(const char* data, size_t size);
  bool Finish();

 private:
  std::FILE* out;  // not owned
  int linesToSkip = 3;
  char last = '\n';
};

enum class Copy { done, readFailed, writeFailed };

// Feeds the whole of in through filter, size bytes at a time through buffer;
// error holds errno of a failure.
template <typename Filter>
Copy Pump(std::FILE* in, Filter& filter, char* buffer, size_t size, int& error) {
  for (;;) {
    const size_t got = std::fread(buffer, 1, size, in);
    if (got > 0 && !filter.Feed(buffer, got)) {
      error = errno;
      return Copy::writeFailed;
    }
    if (got < size) {
      if (std::ferror(in)) {
        error = errno;
        return Copy::readFailed;
      }
      if (filter.Finish()) return Copy::done;
      error = errno;
      return Copy::writeFailed;
    }
  }
}

}  // namespace merge
}  // namespace EventViewer
