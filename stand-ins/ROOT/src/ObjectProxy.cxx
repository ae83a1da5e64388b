#include "ObjectProxy.h"

#include "ProxyClassRegistry.h"
#include "PyRef.h"

namespace {

PyTypeObject* proxy_type = nullptr;  // owned for the life of the process

ObjectProxy* as_proxy(PyObject* self) { return reinterpret_cast<ObjectProxy*>(self); }

PyDoc_STRVAR(class_name_doc, "Class_Name()\n\nThe name of the C++ class of the held object.");

PyObject* proxy_class_name(PyObject* self, PyObject* /*unused*/) {
  PyObject* name = as_proxy(self)->class_name;
  Py_INCREF(name);
  return name;
}

// Proxies are made from C++ or as ObjectProxy(class_name): a proxy of that
// class holding a null address, which lets Python code subclass the type.
PyObject* proxy_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"class_name", nullptr};
  const char* class_name = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s:ObjectProxy", const_cast<char**>(keywords), &class_name)) {
    return nullptr;
  }
  return ObjectProxy_New(type, nullptr, class_name, nullptr);
}

void proxy_dealloc(PyObject* self) {
  ObjectProxy* proxy = as_proxy(self);
  PyTypeObject* type = Py_TYPE(self);
  if (proxy->deleter != nullptr && proxy->address != nullptr) proxy->deleter(proxy->address);
  Py_XDECREF(proxy->class_name);
  type->tp_free(self);
  // Instances of a heap type hold a reference to it, dropped last.
  Py_DECREF(type);
}

// Attributes of the type come first; then the methods registered for the class.
PyObject* proxy_getattro(PyObject* self, PyObject* name) {
  PyObject* found = PyObject_GenericGetAttr(self, name);
  if (found != nullptr || !PyErr_ExceptionMatches(PyExc_AttributeError)) return found;
  const char* class_name = PyUnicode_AsUTF8(as_proxy(self)->class_name);
  const char* method_name = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
  if (class_name == nullptr || method_name == nullptr) {
    PyErr_Clear();  // keep reporting the original lookup failure
    return nullptr;
  }
  PyMethodDef* method = ProxyClassRegistry::instance().findMethod(class_name, method_name);
  if (method == nullptr) return nullptr;  // the AttributeError is still set
  PyErr_Clear();
  return PyCFunction_NewEx(method, self, nullptr);
}

PyDoc_STRVAR(dir_doc, "__dir__()\n\nThe attributes of the proxy, the methods of its class among them.");

// The class's methods are looked up by name, not stored on the type: list them
// too, so that dir() and completion show what a record offers.
PyObject* proxy_dir(PyObject* self, PyObject* /*unused*/) {
  PyRef names(PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyBaseObject_Type), "__dir__", "O", self));
  if (!names) return nullptr;
  const char* class_name = PyUnicode_AsUTF8(as_proxy(self)->class_name);
  if (class_name == nullptr) return nullptr;
  PyMethodDef* methods = ProxyClassRegistry::instance().methodsOf(class_name);
  for (PyMethodDef* method = methods; method != nullptr && method->ml_name != nullptr; ++method) {
    PyRef name(PyUnicode_FromString(method->ml_name));
    if (!name || PyList_Append(names.get(), name.get()) < 0) return nullptr;
  }
  return names.release();
}

PyMethodDef proxy_methods[] = {
    {"Class_Name", proxy_class_name, METH_NOARGS, class_name_doc},
    {"__dir__", proxy_dir, METH_NOARGS, dir_doc},
    {nullptr, nullptr, 0, nullptr} /* sentinel */
};

PyDoc_STRVAR(proxy_doc,
             "ObjectProxy(class_name)\n\n"
             "A Python handle on a C++ object: its address and class name.");

PyType_Slot proxy_slots[] = {
    {Py_tp_doc, const_cast<char*>(proxy_doc)},
    {Py_tp_new, reinterpret_cast<void*>(proxy_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(proxy_dealloc)},
    {Py_tp_getattro, reinterpret_cast<void*>(proxy_getattro)},
    {Py_tp_methods, proxy_methods},
    {0, nullptr} /* sentinel */
};

PyType_Spec proxy_spec = {
    "ROOT.ObjectProxy", sizeof(ObjectProxy), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, proxy_slots,
};

}  // namespace

PyTypeObject* ObjectProxy_Type() {
  if (proxy_type == nullptr) {
    proxy_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&proxy_spec));
  }
  return proxy_type;
}

PyTypeObject* ObjectProxy_TypeIfReady() { return proxy_type; }

PyObject* ObjectProxy_New(PyTypeObject* type, void* address, const char* class_name, TPython::Deleter deleter) {
  PyRef name(PyUnicode_FromString(class_name));
  if (!name) return nullptr;
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  ObjectProxy* proxy = as_proxy(self);
  proxy->address = address;
  proxy->class_name = name.release();
  proxy->deleter = deleter;
  return self;
}
