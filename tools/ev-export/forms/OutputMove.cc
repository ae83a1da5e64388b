#include "ev-export/forms/OutputMove.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace EvExport {
namespace {

// A second name of the file, for the same bytes under two names: a hard link
// where the file system has them, else a copy.
bool SecondName(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  if (ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) why = ec.message();
  return !ec;
}

}  // namespace

bool MoveIntoOutput(const std::string& from, const std::string& name, bool keep, const FormPlace& place,
                    FormNotes& notes) {
  const std::string moved = keep ? from + ".published" : from;
  std::string why;
  if (keep && !SecondName(from, moved, why)) {
    notes.failures.push_back("cannot move " + name + " into " + place.destShown + ": " + why);
    return false;
  }
  if (std::rename(moved.c_str(), (place.destPath + "/" + name).c_str()) != 0) {
    notes.failures.push_back("cannot move " + name + " into " + place.destShown + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace EvExport
