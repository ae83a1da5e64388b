/*
 * Keeps one deleter and one method table per class name in a map guarded by a mutex. The first
 * registration wins, and a later one succeeds only with the same pointer. Registrations call
 * entryFor() with the mutex held, while lookups copy a pointer out under the lock and use it
 * afterwards.
 */
#include "ProxyClassRegistry.h"

#include <cstring>
#include <new>

ProxyClassRegistry& ProxyClassRegistry::instance() {
  static ProxyClassRegistry registry;
  return registry;
}

// The caller must hold _mutex. The returned pointer stays valid because std::map does not move its
// nodes when others are added.
ProxyClassRegistry::Entry* ProxyClassRegistry::entryFor(const char* class_name) {
  try {
    return &_entries.try_emplace(class_name).first->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ProxyClassRegistry::registerDeleter(const char* class_name, TPython::Deleter deleter) {
  if (class_name == nullptr || deleter == nullptr) return false;
  std::lock_guard<std::mutex> lock(_mutex);
  Entry* entry = entryFor(class_name);
  if (entry == nullptr) return false;
  if (entry->deleter == nullptr) entry->deleter = deleter;
  return entry->deleter == deleter;
}

bool ProxyClassRegistry::registerMethods(const char* class_name, PyMethodDef* methods) {
  if (class_name == nullptr || methods == nullptr) return false;
  std::lock_guard<std::mutex> lock(_mutex);
  Entry* entry = entryFor(class_name);
  if (entry == nullptr) return false;
  if (entry->methods == nullptr) entry->methods = methods;
  return entry->methods == methods;
}

TPython::Deleter ProxyClassRegistry::deleterFor(const char* class_name) const {
  std::lock_guard<std::mutex> lock(_mutex);
  // The map's transparent std::less<> compares the C string directly, so no temporary std::string
  // is allocated.
  auto found = _entries.find(class_name);
  return found == _entries.end() ? nullptr : found->second.deleter;
}

PyMethodDef* ProxyClassRegistry::methodsOf(const char* class_name) const {
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _entries.find(class_name);
  return found == _entries.end() ? nullptr : found->second.methods;
}

// Must not lock here: methodsOf() takes the same non-recursive mutex.
PyMethodDef* ProxyClassRegistry::findMethod(const char* class_name, const char* method_name) const {
  PyMethodDef* methods = methodsOf(class_name);
  if (methods == nullptr) return nullptr;
  for (PyMethodDef* method = methods; method->ml_name != nullptr; ++method) {
    if (std::strcmp(method->ml_name, method_name) == 0) return method;
  }
  return nullptr;
}
