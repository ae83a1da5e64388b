#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace EvExport {

// One line at the bottom of the terminal that is rewritten in place (the run's
// progress), kept apart from every other line: for as long as it lives, it sits
// under standard error (and standard output, when that is the terminal too), and
// whatever is written there first erases the line, so messages and the summary
// come out as they would without it. Shown only when standard error is a
// terminal (and TERM does not say "dumb"); otherwise it does nothing at all.
class StatusLine {
 public:
  explicit StatusLine(bool wanted);
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  // Erases the line and gives the streams their own buffers back.
  ~StatusLine();

  bool shown() const { return _enabled; }
  // Writes text as the line, cut to the terminal's width so that it never wraps;
  // held back while either stream is in the middle of a line.
  void Show(const std::string& text);
  // Erases the line, if it is there.
  void Erase();

 private:
  // Passes everything through to the stream's own buffer, erasing the line first.
  class Guard : public std::streambuf {
   public:
    Guard(StatusLine& owner, std::ostream& stream);
    ~Guard() override;
    bool atLineStart() const { return _atLineStart; }
    std::streambuf* target() const { return _target; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    StatusLine& _owner;       // not owned
    std::ostream& _stream;    // not owned
    std::streambuf* _target;  // not owned: the stream's own buffer
    bool _atLineStart = true;
  };

  bool _enabled = false;
  bool _drawn = false;  // the line is on the terminal
  std::unique_ptr<Guard> _err;
  std::unique_ptr<Guard> _out;  // null when standard output is not the terminal
};

}  // namespace EvExport
