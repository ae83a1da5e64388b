#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// Messages between the command and its workers, over a stream socket each: a
// frame of its length and then its bytes; within a frame, numbers and texts in order.
class WireWriter {
 public:
  void Int(std::int64_t value);
  void Text(const std::string& text);
  const std::string& bytes() const { return _bytes; }

 private:
  std::string _bytes;
};

class WireReader {
 public:
  explicit WireReader(const std::string& bytes) : _bytes(bytes) {}
  // False when the frame ends first.
  bool Int(std::int64_t& value);
  bool Text(std::string& text);
  // Whether count items of at least eight bytes each can still be in the frame.
  bool Fits(std::int64_t count) const;

 private:
  const std::string& _bytes;  // not owned
  size_t _at = 0;
};

// False when the other end has closed the socket.
bool SendFrame(const FileIO::FileDescriptor& socket, const std::string& bytes);
// Appends to frames the frame SendFrame writes of the numbers and then the
// text, each as WireWriter puts it, with no copy of the text between.
void AppendFrame(std::string& frames, std::initializer_list<std::int64_t> numbers, const std::string& text);
// Writes what the socket takes now of frames from sent on, without waiting,
// and moves sent past it. False when the other end has closed the socket.
bool SendWithoutWaiting(const FileIO::FileDescriptor& socket, const std::string& frames, std::size_t& sent);
// False at the end of the stream, or when it ends within a frame.
bool ReceiveFrame(const FileIO::FileDescriptor& socket, std::string& bytes);

}  // namespace EvExport
