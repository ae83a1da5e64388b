#pragma once

#include <memory>
#include <string>
#include <utility>

#include "event-forms/FormError.hh"

namespace EvExport {

// A run's file of one form (HepRepArchive, PhoenixPart), opened at its
// first use and only then: a file that cannot be opened, such as one of other
// content, stays so for the run and is not tried again.
template <class Form>
class OpenedOnce {
 public:
  // Opens the file at path, with what else the form takes, unless that was
  // tried before; true when this call opened it.
  template <class... Settings>
  bool Open(const std::string& path, Settings&&... settings) {
    if (_tried) return false;
    _tried = true;
    try {
      _form = std::make_unique<Form>(path, std::forward<Settings>(settings)...);
      return true;
    } catch (const EventForms::FormError& e) {
      _error = e.what();
      return false;
    }
  }

  // Marks the file as not to be opened, for the reason given.
  void Refuse(std::string error) {
    _tried = true;
    _error = std::move(error);
  }

  bool tried() const { return _tried; }
  Form* form() const { return _form.get(); }           // null when it could not be opened
  const std::string& error() const { return _error; }  // why not

 private:
  bool _tried = false;
  std::unique_ptr<Form> _form;
  std::string _error;
};

}  // namespace EvExport
