#pragma once

#include <string>

#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// Moves the file from into the output folder as name, so that it appears
// there whole or not at all (one file system). With keep, from stays where it
// is (another form reads it later) and a second name of it is moved instead.
// False, with the message in notes, when it cannot.
bool MoveIntoOutput(const std::string& from, const std::string& name, bool keep, const FormPlace& place,
                    FormNotes& notes);

}  // namespace EvExport
