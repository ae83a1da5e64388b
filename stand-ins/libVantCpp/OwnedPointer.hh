#pragma once

namespace VANT {
namespace OwnedPointer {

// A new deep copy of *source, or null for a null source.
template <typename T>
T* CloneOrNull(const T* source) {
  return source == nullptr ? nullptr : new T(*source);
}

// Makes held own replacement, deleting what it held before. Handing back the
// object it already holds keeps it: it must not be freed.
template <typename T>
void Replace(T*& held, T* replacement) {
  if (replacement == held) return;
  delete held;
  held = replacement;
}

}  // namespace OwnedPointer
}  // namespace VANT
