#pragma once

#include <sys/types.h>

#include <cstddef>

namespace EventForms {

// Writes all size bytes to the descriptor, at offset when one is given (else
// at its position), through short writes and interrupted calls. False, with
// errno set, when a write fails.
bool WriteAll(int descriptor, const char* data, std::size_t size, off_t offset = -1);

}  // namespace EventForms
