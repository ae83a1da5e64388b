#include "ev-export/exporting/WireFormat.hh"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace EvExport {

void WireWriter::Int(std::int64_t value) { _bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }

void WireWriter::Text(const std::string& text) {
  Int(static_cast<std::int64_t>(text.size()));
  _bytes += text;
}

bool WireReader::Int(std::int64_t& value) {
  if (_bytes.size() - _at < sizeof value) return false;
  std::memcpy(&value, _bytes.data() + _at, sizeof value);
  _at += sizeof value;
  return true;
}

bool WireReader::Text(std::string& text) {
  std::int64_t size = 0;
  if (!Int(size) || size < 0 || static_cast<std::uint64_t>(size) > _bytes.size() - _at) return false;
  text.assign(_bytes, _at, static_cast<size_t>(size));
  _at += static_cast<size_t>(size);
  return true;
}

bool WireReader::Fits(std::int64_t count) const {
  return count >= 0 && static_cast<std::uint64_t>(count) <= (_bytes.size() - _at) / 8;
}

bool SendFrame(const FileIO::FileDescriptor& socket, const std::string& bytes) {
  const std::uint64_t size = bytes.size();
  return FileIO::WriteAll(socket, reinterpret_cast<const char*>(&size), sizeof size) &&
         FileIO::WriteAll(socket, bytes.data(), bytes.size());
}

void AppendFrame(std::string& frames, std::initializer_list<std::int64_t> numbers, const std::string& text) {
  const auto put = [&frames](std::uint64_t value) {
    frames.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  const std::uint64_t size = (numbers.size() + 1) * sizeof(std::int64_t) + text.size();
  frames.reserve(frames.size() + sizeof size + size);  // the room it takes, not twice what was there
  put(size);
  for (std::int64_t number : numbers) put(static_cast<std::uint64_t>(number));
  put(text.size());
  frames += text;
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
      return wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

bool ReceiveFrame(const FileIO::FileDescriptor& socket, std::string& bytes) {
  std::uint64_t size = 0;
  if (!FileIO::ReadAll(socket, reinterpret_cast<char*>(&size), sizeof size)) return false;
  bytes.resize(size);
  return FileIO::ReadAll(socket, bytes.data(), size);
}

}  // namespace EvExport
