#include "HepRepArchive.hh"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "FormError.hh"

namespace EventForms {

HepRepArchive::HepRepArchive(std::string path, int level) : _path(std::move(path)), _level(level) {
  if (level < 1 || level > 9) throw FormError("zip level " + std::to_string(level) + " is not 1 to 9");
  Open();
}

HepRepArchive::~HepRepArchive() {
  if (_archive) zip_discard(_archive);
}

void HepRepArchive::Open() {
  int code = 0;
  _archive = zip_open(_path.c_str(), ZIP_CREATE, &code);
  if (!_archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw FormError("cannot open the archive " + _path + ": " + reason);
  }
  _committed = static_cast<std::size_t>(zip_get_num_entries(_archive, 0));
}

std::vector<std::string> HepRepArchive::Add(const std::string& name, const std::string& source) {
  if (!_archive) Open();
  // libzip reads the source only at the commit: a missing file would fail the whole batch there.
  struct stat info;
  if (stat(source.c_str(), &info) != 0) {
    const int error = errno;
    throw FormError("cannot add " + source + " to " + _path + ": " + std::strerror(error));
  }
  if (!S_ISREG(info.st_mode)) throw FormError("cannot add " + source + " to " + _path + ": not a regular file");
  zip_source_t* data = zip_source_file(_archive, source.c_str(), 0, -1);
  if (!data) throw FormError("cannot add " + source + " to " + _path + ": " + Reason());
  const zip_int64_t index = zip_file_add(_archive, name.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    throw FormError("cannot add " + name + " to " + _path + ": " + Reason());
  }
  if (zip_set_file_compression(_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                               static_cast<zip_uint32_t>(_level)) != 0) {
    // The entry is in the archive in memory already: drop the batch rather than commit it uncounted.
    const std::string reason = Reason();
    Drop();
    throw FormError("cannot deflate " + name + " in " + _path + ": " + reason);
  }
  _waiting.push_back(name);
  if (_waiting.size() < kMinimumBatch || 4 * _waiting.size() < _committed) return {};
  return Commit();
}

std::vector<std::string> HepRepArchive::Commit() {
  if (_waiting.empty()) return {};
  const zip_int64_t entries = zip_get_num_entries(_archive, 0);
  if (zip_close(_archive) != 0) {
    const std::string reason = Reason();
    Drop();
    throw FormError("cannot write the archive " + _path + ": " + reason);
  }
  _archive = nullptr;
  _committed = static_cast<std::size_t>(entries);
  std::vector<std::string> written;
  written.swap(_waiting);
  return written;
}

void HepRepArchive::Drop() {
  // What waited goes with the archive in memory; the file keeps the last commit.
  zip_discard(_archive);
  _archive = nullptr;
  _waiting.clear();
}

std::string HepRepArchive::Reason() const { return zip_error_strerror(zip_get_error(_archive)); }

}  // namespace EventForms
