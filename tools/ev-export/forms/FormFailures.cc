/*
 * Keeps a failure list free of repeats by comparing message text alone: a later failure with the
 * same message is dropped, errno included.
 */
#include "ev-export/forms/FormFailures.hh"

#include <algorithm>
#include <cstring>
#include <utility>

namespace EvExport {

void AddOnce(FormFailures& failures, EventForms::FormError failure) {
  const bool told = std::any_of(failures.begin(), failures.end(), [&](const EventForms::FormError& earlier) {
    return std::strcmp(earlier.what(), failure.what()) == 0;
  });
  if (!told) failures.push_back(std::move(failure));
}

}  // namespace EvExport
