#include "ev-export/output/LineTap.hh"

#include <algorithm>
#include <utility>

namespace EvExport {

LineTap::LineTap(std::ostream& stream, std::string prefix, bool drop)
    : _stream(stream), _target(stream.rdbuf()), _prefix(std::move(prefix)), _drop(drop) {
  _stream.rdbuf(this);
}

LineTap::~LineTap() {
  if (!_line.empty() && !(_drop && StartsWithPrefix()) && !(_watch && _watch->full())) {
    _target->sputn(_line.data(), static_cast<std::streamsize>(_line.size()));
  }
  _target->pubsync();
  _stream.rdbuf(_target);
}

void LineTap::Reattach() {
  if (_stream.rdbuf() != this) _stream.rdbuf(this);
}

void LineTap::Watch(FullDiskWatch* watch, std::string failure) {
  _watch = watch;
  _failure = std::move(failure);
}

LineTap::int_type LineTap::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  Put(traits_type::to_char_type(c));
  return c;
}

std::streamsize LineTap::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
  return n;
}

int LineTap::sync() {
  if (!_line.empty() && !MayMatch() && !(_watch && _watch->full())) {
    _target->sputn(_line.data(), static_cast<std::streamsize>(_line.size()));
    _line.clear();
    _passing = true;
  }
  return _target->pubsync();
}

void LineTap::Put(char c) {
  if (_watch && _watch->full()) return;
  if (_passing) {
    _target->sputc(c);
    if (c == '\n') _passing = false;
    return;
  }
  _line.push_back(c);
  if (c == '\n') EndLine();
}

void LineTap::EndLine() {
  const bool matches = StartsWithPrefix();
  if (matches) ++_count;
  const bool silenced = _watch && _line.compare(0, _failure.size(), _failure) == 0 && _watch->Check(_line);
  if (!(matches && _drop) && !silenced) _target->sputn(_line.data(), static_cast<std::streamsize>(_line.size()));
  _line.clear();
}

bool LineTap::StartsWithPrefix() const { return _line.compare(0, _prefix.size(), _prefix) == 0; }

// Whether the held-back text is still a beginning of a matching line, or of
// a failure's line, which the watch looks at once whole.
bool LineTap::MayMatch() const {
  const auto begins = [this](const std::string& prefix) {
    const size_t n = std::min(_line.size(), prefix.size());
    return _line.compare(0, n, prefix, 0, n) == 0;
  };
  return begins(_prefix) || (_watch && begins(_failure));
}

}  // namespace EvExport
