#pragma once

#include <memory>
#include <string>

#include "DataStructure/Data.hh"

namespace EvExport {

// Builds the framework record of one spill document, as the framework's input
// stage does. Throws the framework exception naming the fault.
std::unique_ptr<VANT::Data> ReadSpillDocument(const std::string& text);

}  // namespace EvExport
