#pragma once

#include <string>

namespace EventForms {

// Writes a picture as the file at path, in a folder of the process's own that
// nothing reads until the picture is complete, so without a temporary name:
// a file there is replaced, a link there is not followed, and a picture that
// cannot be written whole leaves no file. Throws FormError.
void WritePictureFile(const std::string& path, const std::string& svg);

}  // namespace EventForms
