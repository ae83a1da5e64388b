#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace EvExport {

// A piece of what was written on one of the standard streams.
struct OutputChunk {
  int stream = 1;  // 1 standard output, 2 standard error
  std::string text;
};

// Takes the place of standard output and standard error for as long as it
// lives: what is written is kept, in order and by stream, until taken.
class OutputCapture {
 public:
  OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  // Gives the streams their own buffers back.
  ~OutputCapture();

  // What was written since the last Take.
  std::vector<OutputChunk> Take();

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(OutputCapture& owner, int stream) : _owner(owner), _stream(stream) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    OutputCapture& _owner;  // not owned
    const int _stream;
  };

  void Append(int stream, const char* s, std::streamsize n);

  Buffer _out{*this, 1};
  Buffer _err{*this, 2};
  std::streambuf* _savedOut;  // not owned
  std::streambuf* _savedErr;  // not owned
  std::vector<OutputChunk> _chunks;
};

}  // namespace EvExport
