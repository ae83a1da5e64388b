#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace EvExport {

// What the form maker of a spill leaves in the spill's forms folder for the
// publisher, beside the plain files in the spill's staging folder: the gzip
// copy of each event file, and the Phoenix text of each event.

// Where the gzip copy of the event file name lies.
std::string GzipCopyPath(const std::string& formsFolder, const std::string& name);

// The Phoenix form of one event: its key and its value, one line of JSON.
struct PhoenixText {
  std::string key;
  std::string value;
};

// Writes the texts, each under its event file name. Throws EventForms::FormError.
void WritePhoenixTexts(const std::string& formsFolder, const std::vector<std::pair<std::string, PhoenixText>>& texts);
// The texts written into the folder, by event file name; none when none was
// written. Throws EventForms::FormError when they cannot be read.
std::map<std::string, PhoenixText> ReadPhoenixTexts(const std::string& formsFolder);

}  // namespace EvExport
