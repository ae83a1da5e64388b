#include "FormsFolder.hh"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "AtomicFile.hh"
#include "FormError.hh"

namespace EvExport {
namespace {

// One line per event: its file name, its key and its value, separated by tabs
// (which neither a name nor a key holds, and JSON text on one line escapes).
const char kPhoenixTexts[] = "/phoenix-texts";

}  // namespace

std::string GzipCopyPath(const std::string& formsFolder, const std::string& name) {
  return formsFolder + "/" + name + ".gz";
}

void WritePhoenixTexts(const std::string& formsFolder, const std::vector<std::pair<std::string, PhoenixText>>& texts) {
  EventForms::AtomicFile file(formsFolder + kPhoenixTexts);
  for (const auto& [name, text] : texts) file.Write(name + '\t' + text.key + '\t' + text.value + '\n');
  file.Commit();
}

std::map<std::string, PhoenixText> ReadPhoenixTexts(const std::string& formsFolder) {
  const std::string path = formsFolder + kPhoenixTexts;
  std::map<std::string, PhoenixText> texts;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return texts;
    throw EventForms::FormError("cannot read " + path + ": " + std::strerror(errno));
  }
  for (std::string line; std::getline(in, line);) {
    const size_t name = line.find('\t');
    const size_t key = name == std::string::npos ? name : line.find('\t', name + 1);
    if (key == std::string::npos) throw EventForms::FormError(path + " holds a line that is no Phoenix text");
    texts[line.substr(0, name)] = {line.substr(name + 1, key - name - 1), line.substr(key + 1)};
  }
  if (in.bad()) throw EventForms::FormError("cannot read " + path);
  return texts;
}

}  // namespace EvExport
