#pragma once

#include <functional>
#include <string>
#include <vector>

namespace EventForms {

// Whether the entry or event named first goes before the one named second.
using EntryOrder = std::function<bool(const std::string& first, const std::string& second)>;

// Writes into output the zip archive that holds the entries of the archive at
// shared (none when no file is there) and of the archives parts, in order:
// an entry of a part replaces the shared archive's entry of its name, a later
// part's an earlier one's, a later entry of one part an earlier one. The
// deflated data are copied as they are, and the records written as
// ZipRecords writes them, so the result depends on the entries alone, not on
// which writer or which join wrote them before. Throws FormError: one naming
// shared when it holds something that is no such archive.
void JoinArchives(const std::string& shared, const std::vector<std::string>& parts, const std::string& output,
                  const EntryOrder& order);

}  // namespace EventForms
