#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace EvExport {

// The output files of one run, to tell when a file replaces one written
// earlier in the run. An event file (DROVEvent_<run>_<spill>_<event>.heprep)
// costs one bit, so a long run keeps its memory flat; other names are kept whole.
class WrittenFiles {
 public:
  // False when name was added before.
  bool Add(const std::string& name);

 private:
  std::map<std::pair<int, int>, std::vector<bool>> _events;  // (run, spill) -> written event indices
  std::set<std::string> _others;
};

}  // namespace EvExport
