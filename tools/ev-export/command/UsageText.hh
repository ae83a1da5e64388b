#pragma once

#include <string>

namespace EvExport {

// The --help text: synopsis, options, configuration and examples.
std::string UsageText();

}  // namespace EvExport
