#pragma once

#include <sys/types.h>

#include <cstddef>

#include "file-io/FileDescriptor.hh"

namespace FileIO {

// Reads exactly size bytes of the descriptor, at offset when one is given
// (else at its position), through short reads and interrupted calls. False,
// with errno set (EIO when the file or stream ends first), when it cannot.
bool ReadAll(const FileDescriptor& file, char* buffer, std::size_t size, off_t offset = -1);

// Reads what is there, up to size bytes, at offset when one is given, retrying
// interrupted calls. The bytes read, 0 at the end, -1 with errno set.
ssize_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size, off_t offset = -1);

}  // namespace FileIO
