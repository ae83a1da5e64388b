#pragma once

#include <initializer_list>
#include <string>

namespace EvExport {

// Why a run may not write into the shared file at path (a run's archive or
// Phoenix file): it is there, not empty, and starts with none of starts, so it
// is some other file, left as it is: "PATH is not WHAT, so it is left as it
// is: why". Empty when it may. Reads a few bytes
// only: the file is read in full when the shares are joined into it.
std::string SharedFileRefusal(const std::string& path, std::initializer_list<const char*> starts, const char* what);

}  // namespace EvExport
