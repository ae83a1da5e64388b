#pragma once

#include <vector>

#include "event-forms/FormError.hh"

namespace EvExport {

// What could not be done of the forms of a spill or of a run, one failure
// each, every one with the errno of the call that failed (FormError::error),
// by which a full disk is told.
using FormFailures = std::vector<EventForms::FormError>;

// Adds failure unless one of the same message is there already: the same
// message from two forms (a gzip copy both compressed forms read) or two
// events (a file of other content where the run's archive goes) is told once.
void AddOnce(FormFailures& failures, EventForms::FormError failure);

}  // namespace EvExport
