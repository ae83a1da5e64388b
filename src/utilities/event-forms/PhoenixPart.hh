#pragma once

#include <string>

#include "file-io/FileDescriptor.hh"

namespace EventForms {

// One writer's share of a run's Phoenix event-data file, written as it goes
// in the layout of the run's file ("{", one event a line, each after the
// first starting with a comma, and "}" once closed), in the order appended,
// each event in the file once Append returns. Nothing else is read or written meanwhile, so an event
// costs its own bytes however many the file holds. JoinPhoenixFiles puts a
// run's shares into its Phoenix file, in the order of the events.
class PhoenixPart {
 public:
  // Starts a new share at path, replacing any file there. Throws FormError.
  explicit PhoenixPart(std::string path);
  PhoenixPart(const PhoenixPart&) = delete;
  PhoenixPart& operator=(const PhoenixPart&) = delete;

  // Adds the event under key; value is its JSON text on one line, as
  // PhoenixEventText writes it. Throws FormError; the share then ends with
  // the event before.
  void Append(const std::string& key, const std::string& value);
  // Closes the file. Throws FormError.
  void Close();

  const std::string& path() const { return _path; }
  std::size_t Events() const { return _events; }

 private:
  std::string _path;
  FileIO::FileDescriptor _file;  // none once closed
  off_t _end = 0;
  std::size_t _events = 0;
};

}  // namespace EventForms
