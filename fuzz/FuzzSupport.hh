#pragma once

#include <string>

// Shared set-up of the fuzz targets.
namespace fuzz {

// A fresh private folder for the run under $TMPDIR (else /tmp), made the
// working folder (the exporter writes "data.heprep" there). Returns its path.
std::string EnterScratchFolder();

// Removes every file in folder (not recursive); keeps the folder.
void EmptyFolder(const std::string& folder);

// Writes bytes into path, replacing the file.
void WriteFile(const std::string& path, const char* data, size_t size);

// Sends std::cout and std::cerr into a sink, so that progress lines do not flood the run.
void SilenceStandardStreams();

}  // namespace fuzz
