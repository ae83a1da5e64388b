/*
 * Lets a file pass in chunks of any size, so a line may be split at any byte and what is known of
 * it is kept in the filter between calls. Feed takes the chunks in order, then Finish, called
 * once, ends the last line. One filter judges a line by its first 16 bytes before writing them;
 * the other counts newlines and then copies the rest unchanged.
 */
#include "event-viewer/MergeFilters.hh"

#include <algorithm>
#include <cstring>

namespace EventViewer {
namespace merge {

namespace {

const char kRootEnd[] = "</heprep:heprep>";
static_assert(sizeof(kRootEnd) - 1 == 16, "the closing root tag is compared on 16 bytes");

bool Put(std::FILE* out, const char* data, size_t size) { return size == 0 || std::fwrite(data, 1, size, out) == size; }

}  // namespace

bool GeometryLineFilter::Feed(const char* data, size_t size) {
  const char* end = data + size;
  while (data < end) {
    if (!decided) {
      // Takes only what the head still lacks: with 10 bytes held from the last chunk, at most 6
      // more.
      const char* stop = data + std::min(static_cast<size_t>(end - data), kTagLength - headLength);
      const char* newline = static_cast<const char*>(std::memchr(data, '\n', stop - data));
      const char* copyEnd = newline ? newline : stop;
      std::memcpy(head + headLength, data, copyEnd - data);
      headLength += copyEnd - data;
      if (newline) {  // shorter than the tag: kept
        if (!Put(out, head, headLength) || !Put(out, "\n", 1)) return false;
        headLength = 0;
        data = newline + 1;
        continue;
      }
      data = stop;
      if (headLength == kTagLength) {
        decided = true;
        dropping = std::memcmp(head, kRootEnd, kTagLength) == 0;
        if (!dropping && !Put(out, head, headLength)) return false;
      }
    } else {
      const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
      const char* stop = newline ? newline + 1 : end;
      if (!dropping && !Put(out, data, stop - data)) return false;
      data = stop;
      if (newline) {
        decided = false;
        headLength = 0;
      }
    }
  }
  return true;
}

bool GeometryLineFilter::Finish() {
  // An undecided line is shorter than 16 bytes and still waits in head, so it is written here.
  if (!decided) return headLength == 0 || (Put(out, head, headLength) && Put(out, "\n", 1));
  return dropping || Put(out, "\n", 1);
}

bool DataLineFilter::Feed(const char* data, size_t size) {
  const char* end = data + size;
  while (linesToSkip > 0 && data < end) {
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
    if (!newline) return true;
    data = newline + 1;
    --linesToSkip;
  }
  if (data == end) return true;
  last = end[-1];
  return Put(out, data, end - data);
}

// last starts as a newline, so nothing is added when no byte got past the skipped lines.
bool DataLineFilter::Finish() { return last == '\n' || Put(out, "\n", 1); }

}  // namespace merge
}  // namespace EventViewer
