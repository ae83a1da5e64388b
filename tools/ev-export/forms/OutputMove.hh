#pragma once

#include <string>

#include "ev-export/forms/CommandRole.hh"

namespace EvExport {

// Moves the file from into the output folder as name, so that it appears
// there whole or not at all (one file system). With keep, from stays where it
// is (another form reads it later) and a second name of it is moved instead.
// Throws EventForms::FormError when it cannot: "cannot move NAME into DEST/: why".
void MoveIntoOutput(const std::string& from, const std::string& name, bool keep, const FormPlace& place);

}  // namespace EvExport
