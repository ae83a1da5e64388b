#pragma once

#include <json/value.h>

#include <string>

namespace formstest {

// The text as strict JSON without repeated keys, as a browser's JSON.parse
// would take it and no looser; throws std::runtime_error when it is not.
Json::Value ParseStrictJson(const std::string& text);

}  // namespace formstest
