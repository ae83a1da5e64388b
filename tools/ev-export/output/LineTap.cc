/*
 * Installs itself as the stream's buffer and forwards to the original, which the destructor
 * flushes and puts back.
 */
#include "ev-export/output/LineTap.hh"

namespace EvExport {

LineTap::LineTap(std::ostream& stream) : _stream(stream), _target(stream.rdbuf()) { _stream.rdbuf(this); }

LineTap::~LineTap() {
  _target->pubsync();
  _stream.rdbuf(_target);
}

void LineTap::Reattach() {
  if (_stream.rdbuf() != this) _stream.rdbuf(this);
}

LineTap::int_type LineTap::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (!Closed()) _target->sputc(traits_type::to_char_type(c));
  return c;
}

// Claims all n characters even when they are dropped, so the stream sets no error state.
std::streamsize LineTap::xsputn(const char* s, std::streamsize n) {
  if (!Closed()) _target->sputn(s, n);
  return n;
}

int LineTap::sync() { return _target->pubsync(); }

}  // namespace EvExport
