#pragma once

#include <fstream>
#include <string>

namespace EvExport {

// The reason OpenToRead gives for a folder.
extern const char kIsAFolder[];

// Opens the file at path into file; empty when it is open, else why not:
// kIsAFolder, the system's reason, or "cannot be opened".
std::string OpenToRead(std::ifstream& file, const std::string& path, std::ios::openmode mode = std::ios::in);

// Throws std::runtime_error unless the file at path can be read: "the WHAT
// PATH is a folder" or "cannot read the WHAT PATH: reason", then hint.
void CheckReadable(const std::string& path, const std::string& what, const std::string& hint = "");

}  // namespace EvExport
