/*
 * Makes and inspects object proxies, and forwards registrations to ProxyClassRegistry.
 * RegisterDeleter must have run for a class before an owning proxy of it is requested, because the
 * deleter is fetched at creation and stored in the proxy.
 */
#include "TPython.h"

#include "ObjectProxy.h"
#include "ProxyClassRegistry.h"

bool TPython::ObjectProxy_Check(PyObject* object) {
  // No proxy can exist before the type is made.
  PyTypeObject* type = ObjectProxy_TypeIfReady();
  // The null tests come first because PyObject_TypeCheck reads the object's type.
  return object != nullptr && type != nullptr && PyObject_TypeCheck(object, type);
}

void* TPython::ObjectProxy_AsVoidPtr(PyObject* object) {
  if (!ObjectProxy_Check(object)) return nullptr;
  return reinterpret_cast<ObjectProxy*>(object)->address;
}

PyObject* TPython::ObjectProxy_FromVoidPtr(void* address, const char* class_name, bool python_owns) {
  if (class_name == nullptr) {
    PyErr_SetString(PyExc_ValueError, "an object proxy needs a class name");
    return nullptr;
  }
  Deleter deleter = nullptr;
  if (python_owns) {
    // Looked up before anything is made, so a refusal leaves the object at address with the
    // caller.
    deleter = ProxyClassRegistry::instance().deleterFor(class_name);
    if (deleter == nullptr) {
      PyErr_Format(PyExc_TypeError, "a proxy cannot own an object of class '%s': no deleter is registered for it",
                   class_name);
      return nullptr;
    }
  }
  PyTypeObject* type = ObjectProxy_Type();
  if (type == nullptr) return nullptr;
  return ObjectProxy_New(type, address, class_name, deleter);
}

bool TPython::RegisterDeleter(const char* class_name, Deleter deleter) {
  return ProxyClassRegistry::instance().registerDeleter(class_name, deleter);
}

bool TPython::RegisterMethods(const char* class_name, PyMethodDef* methods) {
  return ProxyClassRegistry::instance().registerMethods(class_name, methods);
}
