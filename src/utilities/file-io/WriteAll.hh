#pragma once

#include <sys/types.h>

#include <cstddef>

#include "file-io/FileDescriptor.hh"

namespace FileIO {

// Writes all size bytes to the descriptor, at offset when one is given (else
// at its position), through short writes and interrupted calls. To a socket
// whose peer is gone it fails with EPIPE rather than raise SIGPIPE, which
// would end the process. False, with errno set, when a write fails.
bool WriteAll(const FileDescriptor& file, const char* data, std::size_t size, off_t offset = -1);

}  // namespace FileIO
