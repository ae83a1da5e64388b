#pragma once

#include <optional>
#include <string>
#include <vector>

#include "event-forms/FormError.hh"

namespace EvExport {

// Why a run may not write into the shared file at path (a run's archive or
// Phoenix file): it is there, not empty, and starts with none of starts, so it
// is some other file, left as it is: "PATH is not WHAT, so it is left as it
// is: why". None when it may. Reads a few bytes
// only: the file is read in full when the shares are joined into it.
std::optional<EventForms::FormError> SharedFileRefusal(const std::string& path, const std::vector<std::string>& starts,
                                                       const char* what);

}  // namespace EvExport
