#pragma once

#include <string>

#include "DataStructure/Data.hh"

namespace EvExportTest {

// Every value of a record as text, reals in hexadecimal (so -0 and the last
// bit show): two records hold the same values exactly when their texts agree.
std::string SpillRecordText(const VANT::Data& data);

// What reading a spill line gives: the record's text, or "fault: " and the
// exception's words.
template <typename Read>
std::string Outcome(Read read) {
  try {
    return SpillRecordText(*read());
  } catch (const std::exception& e) {
    return std::string("fault: ") + e.what();
  }
}

}  // namespace EvExportTest
