#pragma once

#include <string>
#include <string_view>

namespace EvExportTest {

// Spill documents that carry one number, written as given, in the slots the
// rules read as reals (a TOF coordinate, a cluster's alpha and position, a
// straight track's parameters) and in those they read as integers.
std::string NumberInRealSlots(std::string_view number);
std::string NumberInIntegerSlots(std::string_view number);

}  // namespace EvExportTest
