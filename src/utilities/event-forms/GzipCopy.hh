#pragma once

#include <string>

namespace EventForms {

// zlib's own default: the usual balance of size and time.
constexpr int kDefaultGzipLevel = 6;

// Writes target as the gzip compression (zlib, level 1 to 9) of the complete
// file source, which it decompresses to byte for byte. Written under a
// temporary name beside target and renamed over it once complete (AtomicFile),
// so target is never seen half written. Throws FormError, leaving target as it
// was.
void WriteGzipCopy(const std::string& source, const std::string& target, int level = kDefaultGzipLevel);

}  // namespace EventForms
