#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// Messages between the command and its workers, over a stream socket each: a
// frame of its length and then its bytes; within a frame, eight-byte numbers
// and texts (a length, then its bytes), in the order of the message's fields
// (WireFields.hh).

// Puts numbers and texts at the end of a string, or only counts their bytes.
class WireWriter {
 public:
  // Appends to bytes (not owned); without bytes, only counts.
  explicit WireWriter(std::string* bytes = nullptr) : _bytes(bytes) {}
  void Int(std::int64_t value);
  void Text(const std::string& text);
  // The bytes put so far.
  std::size_t size() const { return _size; }

 private:
  std::string* _bytes;  // not owned
  std::size_t _size = 0;
};

// Takes numbers and texts from a frame in turn. The first one that is not
// there, or not as it should be, fails the read: error() then says why, and
// where in the message, as the fields it lies in put themselves in front (Within).
class WireReader {
 public:
  explicit WireReader(const std::string& bytes) : _bytes(bytes) {}
  bool Int(std::int64_t& value);
  bool Text(std::string& text);
  // The count of a list, whose items take eight bytes at least: fails unless
  // that many can still be in the frame, so that no lie is believed.
  bool Count(std::int64_t& count);
  // Fails the read, saying why; always false.
  bool Fail(const std::string& why);
  // Puts where in front of the reason a read failed; always false.
  bool Within(const std::string& where);
  // Fails the read unless the frame ends here.
  bool End();
  const std::string& error() const { return _error; }

 private:
  const std::string& _bytes;  // not owned
  std::size_t _at = 0;
  std::string _error;
};

// Appends to frames the frame of what put writes, called with a WireWriter
// twice: once to count the bytes, so that frames takes the room the frame
// needs at once, and once to write them.
template <typename Put>
void AppendFrame(std::string& frames, const Put& put) {
  WireWriter counted;
  put(counted);
  frames.reserve(frames.size() + sizeof(std::int64_t) + counted.size());
  WireWriter out(&frames);
  out.Int(static_cast<std::int64_t>(counted.size()));
  put(out);
}

// Writes frames whole. False when the other end has closed the socket.
bool SendFrames(const FileIO::FileDescriptor& socket, const std::string& frames);
// Writes what the socket takes now of frames from sent on, without waiting,
// and moves sent past it. False when the other end has closed the socket.
bool SendWithoutWaiting(const FileIO::FileDescriptor& socket, const std::string& frames, std::size_t& sent);
// Reads the next frame into bytes. False at the end of the stream, or when it
// ends within a frame.
bool ReceiveFrame(const FileIO::FileDescriptor& socket, std::string& bytes);

}  // namespace EvExport
