/*
 * Writes a share strictly front to back: the constructor puts down the opening line, Append places
 * each event at the tracked end offset, and Close adds the brace there. The offset advances only
 * after a whole line is written, so a failed write leaves it at the end of the last good event.
 */
#include "event-forms/PhoenixPart.hh"

#include <fcntl.h>
#include <unistd.h>

#include <json/writer.h>

#include <cerrno>
#include <utility>

#include "event-forms/FormError.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {

PhoenixPart::PhoenixPart(std::string path) : _path(std::move(path)) {
  _file.reset(open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!_file) ThrowSystemError("cannot make", _path);
  if (!FileIO::WriteAll(_file, "{\n", 2, 0)) ThrowSystemError("cannot write", _path);
  _end = 2;
}

void PhoenixPart::Append(const std::string& key, const std::string& value) {
  if (!_file) throw FormError("cannot append to " + _path + ": it is closed");
  if (value.empty() || value.find('\n') != std::string::npos) {
    throw FormError("cannot append " + key + " to " + _path + ": its value is not one line of JSON");
  }
  // The first event goes in as "k":v and later ones as ,"k":v, so no line has to be changed when
  // another follows.
  std::string line = _events == 0 ? "" : ",";
  line += Json::valueToQuotedString(key.c_str());
  line.reserve(line.size() + value.size() + 2);
  line += ':';
  line += value;
  line += '\n';
  if (!FileIO::WriteAll(_file, line.data(), line.size(), _end)) {
    // Saved first because ftruncate may overwrite errno. If the cut fails too, the file is given
    // up and later Append calls throw.
    const int error = errno;
    // A line cut short would hide the next: the share ends with the last whole one.
    if (ftruncate(_file.get(), _end) != 0) _file.reset();
    ThrowSystemError("cannot write", _path, error);
  }
  _end += static_cast<off_t>(line.size());
  ++_events;
}

void PhoenixPart::Close() {
  if (!_file) return;
  if (!FileIO::WriteAll(_file, "}\n", 2, _end)) ThrowSystemError("cannot write", _path);
  if (!_file.Close()) ThrowSystemError("cannot close", _path);
}

}  // namespace EventForms
