#pragma once

#include <sys/types.h>

#include <cstddef>

namespace EventForms {

// Reads exactly size bytes of the descriptor at offset, through short reads
// and interrupted calls. False, with errno set (EIO when the file ends
// first), when it cannot.
bool ReadAll(int descriptor, char* buffer, std::size_t size, off_t offset);

}  // namespace EventForms
