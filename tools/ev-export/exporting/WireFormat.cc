#include "WireFormat.hh"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace EvExport {
namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A peer that is gone shows as a failed send, not as a signal that ends this process.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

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

bool SendFrame(int fd, const std::string& bytes) {
  const std::uint64_t size = bytes.size();
  return WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size) && WriteAll(fd, bytes.data(), bytes.size());
}

bool ReceiveFrame(int fd, std::string& bytes) {
  std::uint64_t size = 0;
  if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
  bytes.resize(size);
  return ReadAll(fd, bytes.data(), size);
}

}  // namespace EvExport
