/*
 * Turns numbers and texts into bytes and back, and moves frames through a stream socket.
 * WireReader keeps one position, _at, which moves only after the bytes it passes were found to be
 * there, so the subtractions from the frame's size cannot wrap. ReceiveFrame takes off the length
 * that AppendFrame puts in front, so a WireReader starts at the frame's content.
 */
#include "ev-export/exporting/WireFormat.hh"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace EvExport {

void WireWriter::Int(std::int64_t value) {
  if (_bytes) _bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
  _size += sizeof value;
}

// "abc" takes 11 bytes: eight for the length and three for the text.
void WireWriter::Text(const std::string& text) {
  Int(static_cast<std::int64_t>(text.size()));
  if (_bytes) *_bytes += text;
  _size += text.size();
}

bool WireReader::Int(std::int64_t& value) {
  const std::size_t left = _bytes.size() - _at;
  if (left < sizeof value) {
    return Fail("the frame ends " + std::to_string(left) + " bytes into an eight-byte number");
  }
  // Copied, not read through a pointer: after a text, _at may be no multiple of eight.
  std::memcpy(&value, _bytes.data() + _at, sizeof value);
  _at += sizeof value;
  return true;
}

bool WireReader::Text(std::string& text) {
  std::int64_t size = 0;
  if (!Int(size)) return false;
  const std::size_t left = _bytes.size() - _at;
  if (size < 0 || static_cast<std::uint64_t>(size) > left) {
    return Fail("a text of " + std::to_string(size) + " bytes where " + std::to_string(left) + " are left");
  }
  text.assign(_bytes, _at, static_cast<std::size_t>(size));
  _at += static_cast<std::size_t>(size);
  return true;
}

bool WireReader::Count(std::int64_t& count) {
  if (!Int(count)) return false;
  const std::size_t left = _bytes.size() - _at;
  // The bytes left are divided, since multiplying a false count could overflow: with 20 bytes
  // left, 2 items pass and 3 are refused.
  if (count < 0 || static_cast<std::uint64_t>(count) > left / sizeof(std::int64_t)) {
    return Fail("a list of " + std::to_string(count) + " items where " + std::to_string(left) + " bytes are left");
  }
  return true;
}

bool WireReader::Fail(const std::string& why) {
  _error = why;
  return false;
}

bool WireReader::Within(const std::string& where) {
  // The innermost place is added first, so the text reads from the outside in: "output: item 2 of
  // 3: " and then the reason.
  _error = where + ": " + _error;
  return false;
}

bool WireReader::End() {
  if (_at == _bytes.size()) return true;
  return Fail(std::to_string(_bytes.size() - _at) + " bytes after its last field");
}

bool SendFrames(const FileIO::FileDescriptor& socket, const std::string& frames) {
  return FileIO::WriteAll(socket, frames.data(), frames.size());
}

bool SendWithoutWaiting(const FileIO::FileDescriptor& socket, const std::string& frames, std::size_t& sent) {
  while (sent < frames.size()) {
    // MSG_NOSIGNAL: a gone peer is EPIPE, not a SIGPIPE that would end the command.
    const ssize_t wrote = send(socket.get(), frames.data() + sent, frames.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      // A full socket is no failure: sent then stays short of the end, and a later call goes on
      // from it.
      return wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

bool ReceiveFrame(const FileIO::FileDescriptor& socket, std::string& bytes) {
  std::uint64_t size = 0;
  if (!FileIO::ReadAll(socket, reinterpret_cast<char*>(&size), sizeof size)) return false;
  // Grown as the bytes come, never at once to the length the frame claims:
  // a frame that lies about its length costs no more than it holds.
  constexpr std::size_t kFirstPiece = std::size_t{1} << 24;
  bytes.clear();
  while (bytes.size() < size) {
    const std::size_t at = bytes.size();
    // Each piece is at most 16 MiB or as much as is already here, whichever is more: 40 MiB come
    // as 16, 16 and 8. A length of zero skips the loop and gives an empty frame.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, std::max(kFirstPiece, at)));
    bytes.resize(at + piece);
    if (!FileIO::ReadAll(socket, bytes.data() + at, piece)) return false;
  }
  return true;
}

}  // namespace EvExport
