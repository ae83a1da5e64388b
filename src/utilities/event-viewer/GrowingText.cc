#include "event-viewer/GrowingText.hh"

#include <algorithm>
#include <utility>

namespace {

// An event's data is about 100 KB: a few doublings from here, once per run.
constexpr std::size_t kFirstCapacity = 4096;

}  // namespace

void GrowingText::Grow(std::size_t room) {
  const std::size_t wanted = std::max({2 * capacity, length + room, kFirstCapacity});
  std::unique_ptr<char[]> grown(new char[wanted]);  // not zeroed: written before it is read
  if (length != 0) std::memcpy(grown.get(), bytes.get(), length);
  bytes = std::move(grown);
  capacity = wanted;
}
