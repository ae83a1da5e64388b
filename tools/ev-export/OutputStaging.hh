#pragma once

#include <string>
#include <vector>

namespace EvExport {

// A fresh hidden folder inside the output folder that the exporter writes into
// during a run. Whatever appears there after a spill was written by that
// spill's export; publishing moves it into the output folder. So the files a
// run wrote are counted, not guessed, and overwriting is seen.
class OutputStaging {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit OutputStaging(const std::string& dest);
  OutputStaging(const OutputStaging&) = delete;
  OutputStaging& operator=(const OutputStaging&) = delete;
  // Publishes what is left and removes the folder.
  ~OutputStaging();

  const std::string& path() const { return _path; }

  // Moves every staged file into the output folder, in name order. Returns the
  // names moved; a file that cannot be moved stays staged and its reason is
  // added to failures.
  std::vector<std::string> Publish(std::vector<std::string>& failures);

 private:
  std::string _dest;  // the output folder
  std::string _path;  // the staging folder, owned: removed by the destructor
};

}  // namespace EvExport
