#pragma once

#include <cstddef>
#include <string_view>

namespace EvExport {

// The heap that jsoncpp 1.9 takes for the tree of a JSON text on glibc, from
// one pass over the text: 96 bytes a value held in an object or array (its
// map node), 64 an object or array (its map), and a block for each key and
// string (its copy). Measured equal to the tree's heap for texts of one kind
// of value each, and an upper bound otherwise (escapes count as written);
// for the text of an invalid document, the tree as far as the whole text goes.
std::size_t JsonCppTreeBytes(std::string_view text);

}  // namespace EvExport
