#pragma once

#include <string>

#include "event-forms/DeflatedPrefix.hh"

namespace EventForms {

// libdeflate's level 5: measured on exported events, its files are smaller
// than zlib's at its default level 6 and it compresses them 2.5 times as fast
// (docs/performance.md); no faster level keeps the files as small.
constexpr int kDefaultGzipLevel = 5;

// Writes target as the gzip compression (libdeflate, level 1 to 9) of the
// complete file source, which it decompresses to byte for byte: one member,
// the same header for the same level, so the same file gives the same copy.
// Written under a temporary name beside target and renamed over it once
// complete (AtomicFile), so target is never seen half written. Throws
// FormError, leaving target as it was. When source begins with the text of
// prefix, its deflated blocks stand for those bytes and only the rest is
// compressed: the copy still decompresses to source byte for byte.
void WriteGzipCopy(const std::string& source, const std::string& target, int level = kDefaultGzipLevel,
                   const DeflatedPrefix* prefix = nullptr);

}  // namespace EventForms
