#pragma once

#include <string>
#include <vector>

#include "WrittenFiles.hh"

namespace EvExport {

// The one road of an exported file into the output folder: every file that
// a spill's export left in its staging folder is moved into the output
// folder, in name order, and counted; a file that replaces one published
// earlier in the run is named.
class OutputPublisher {
 public:
  // destPath is the output folder's absolute path, destShown its name in messages.
  OutputPublisher(std::string destPath, std::string destShown);

  struct Published {
    std::vector<std::string> files;     // names moved into the output folder, in order
    std::vector<std::string> replaced;  // of those, the names published before in this run
    std::vector<std::string> failures;  // one message for each file that could not be moved
  };

  // Publishes what the staging folder holds and removes the folder, with any
  // file that could not be moved (its failure says so).
  Published Publish(const std::string& stagingFolder);

  long published() const { return _published; }

 private:
  std::string _destPath;
  std::string _destShown;
  WrittenFiles _written;  // every file published in this run
  long _published = 0;
};

}  // namespace EvExport
