#include "ev-export/forms/OutputMove.hh"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "event-forms/FormError.hh"

namespace EvExport {
namespace {

// A second name of the file, for the same bytes under two names: a hard link
// where the file system has them, else a copy. ec says why not.
void SecondName(const std::string& from, const std::string& to, std::error_code& ec) {
  std::filesystem::create_hard_link(from, to, ec);
  if (ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace

void MoveIntoOutput(const std::string& from, const std::string& name, bool keep, const FormPlace& place) {
  const std::string moved = keep ? from + ".published" : from;
  const std::string what = name + " into " + place.destShown;
  std::error_code ec;
  if (keep) SecondName(from, moved, ec);
  if (ec) EventForms::ThrowSystemError("cannot move", what, ec.value());
  if (std::rename(moved.c_str(), (place.destPath + "/" + name).c_str()) != 0) {
    EventForms::ThrowSystemError("cannot move", what);
  }
}

}  // namespace EvExport
