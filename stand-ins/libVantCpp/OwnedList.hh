#pragma once

#include <vector>

namespace VANT {
namespace OwnedList {

// Deletes every element (null entries allowed) and empties the list.
template <typename T>
void DeleteAll(std::vector<T*>& list) {
  for (T* element : list) delete element;
  list.clear();
}

// A deep copy of a list of owned pointers; null entries stay null. If a copy
// throws, what was already copied is freed before the exception goes on.
template <typename T>
std::vector<T*> CloneAll(const std::vector<T*>& list) {
  std::vector<T*> copy;
  copy.reserve(list.size());
  try {
    for (const T* element : list) copy.push_back(element == nullptr ? nullptr : new T(*element));
  } catch (...) {
    DeleteAll(copy);
    throw;
  }
  return copy;
}

}  // namespace OwnedList
}  // namespace VANT
