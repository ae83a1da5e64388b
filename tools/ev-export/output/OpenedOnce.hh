#pragma once

#include <memory>
#include <optional>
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
  // tried before. Any other exception than FormError leaves it untried.
  template <class... Settings>
  void Open(const std::string& path, Settings&&... settings) {
    if (_tried) return;
    try {
      _form = std::make_unique<Form>(path, std::forward<Settings>(settings)...);
    } catch (const EventForms::FormError& e) {
      _error = e;
    }
    _tried = true;
  }

  // Marks the file as not to be opened, for the reason given.
  void Refuse(EventForms::FormError error) {
    _tried = true;
    _error = std::move(error);
  }

  bool tried() const { return _tried; }
  Form* form() const { return _form.get(); }  // null when it could not be opened
  // The opened file, once tried; throws why it could not be opened.
  Form& Get() const {
    if (!_form) throw *_error;
    return *_form;
  }

 private:
  bool _tried = false;
  std::unique_ptr<Form> _form;
  std::optional<EventForms::FormError> _error;  // why not
};

}  // namespace EvExport
