#include "ev-export/command/StatusLine.hh"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace EvExport {
namespace {

const char kLineStart[] = "\r";
const char kClearToEnd[] = "\033[K";

void Put(std::streambuf* target, const std::string& text) {
  target->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// A terminal that can go back to a line's start and clear it: any but one that says it cannot.
bool Redraws() {
  const char* term = std::getenv("TERM");
  return isatty(STDERR_FILENO) == 1 && (term == nullptr || std::string(term) != "dumb");
}

size_t TerminalWidth() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

StatusLine::Guard::Guard(StatusLine& owner, std::ostream& stream)
    : _owner(owner), _stream(stream), _target(stream.rdbuf()) {
  _stream.rdbuf(this);
}

StatusLine::Guard::~Guard() {
  _target->pubsync();
  _stream.rdbuf(_target);
}

StatusLine::Guard::int_type StatusLine::Guard::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize StatusLine::Guard::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return n;
  _owner.Erase();
  _atLineStart = s[n - 1] == '\n';
  return _target->sputn(s, n);
}

int StatusLine::Guard::sync() { return _target->pubsync(); }

StatusLine::StatusLine(bool wanted) : _enabled(wanted && Redraws()) {
  if (!_enabled) return;
  _err = std::make_unique<Guard>(*this, std::cerr);
  if (isatty(STDOUT_FILENO) == 1) _out = std::make_unique<Guard>(*this, std::cout);
}

StatusLine::~StatusLine() {
  Erase();
  _out.reset();
  _err.reset();
}

void StatusLine::Show(const std::string& text) {
  if (!_enabled) return;
  if (!_err->atLineStart() || (_out && !_out->atLineStart())) return;
  // What standard output holds goes first, so that the terminal shows the lines in the order written.
  if (_out) _out->target()->pubsync();
  const size_t width = TerminalWidth();
  const std::string line = text.size() < width ? text : text.substr(0, width - 1);
  // Cleared after the text, not before, so that the line never flickers empty; what a longer line left goes.
  Put(_err->target(), kLineStart + line + kClearToEnd);
  _err->target()->pubsync();
  _drawn = true;
}

void StatusLine::Erase() {
  if (!_drawn) return;
  _drawn = false;
  Put(_err->target(), std::string(kLineStart) + kClearToEnd);
  _err->target()->pubsync();
}

}  // namespace EvExport
