#pragma once

#include "TPython.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

// What proxies know about a C++ class beyond its name: how to delete an object
// of it and which extra Python methods its proxies offer. One per process.
class ProxyClassRegistry {
 public:
  static ProxyClassRegistry& instance();

  // Both return false, keeping what was there, for a null argument, when a
  // different entry is already registered for the class, or out of memory.
  bool registerDeleter(const char* class_name, TPython::Deleter deleter);
  bool registerMethods(const char* class_name, PyMethodDef* methods);

  // Null when none is registered. Lookups allocate nothing and never throw.
  TPython::Deleter deleterFor(const char* class_name) const;
  PyMethodDef* findMethod(const char* class_name, const char* method_name) const;
  // The class's sentinel-ended method table, or null.
  PyMethodDef* methodsOf(const char* class_name) const;

 private:
  struct Entry {
    TPython::Deleter deleter = nullptr;
    PyMethodDef* methods = nullptr;  // not owned: a static, sentinel-ended table
  };

  ProxyClassRegistry() = default;
  // The entry of class_name, made when missing; null out of memory.
  Entry* entryFor(const char* class_name);

  mutable std::mutex _mutex;  // registrations may run before the interpreter lock exists
  std::map<std::string, Entry, std::less<>> _entries;
};
