#pragma once

#include <optional>
#include <string>

#include "ev-export/command/ErrorText.hh"

namespace EvExport {

// The first thing in text that makes it no strict JSON document, with its
// line and column: a comment, a trailing comma, a repeated key, or any other
// fault of the syntax. The framework's reader lets the first three through,
// so a file the user writes by hand (the datacards) is checked with this.
// None when text is one JSON document.
std::optional<ErrorText> StrictJsonFault(const std::string& text);

}  // namespace EvExport
