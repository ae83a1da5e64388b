#pragma once

#include <string>
#include <vector>

namespace EvExport {

// A choice of whole numbers, as a user writes it: single numbers and ranges,
// comma-separated, "1-5,9,12-" (12- runs to the largest number). Numbers are
// 0 or more: run and spill numbers of real data are.
class NumberList {
 public:
  // Throws UsageError naming option and the part of text that is wrong.
  static NumberList Parse(const std::string& option, const std::string& text);

  bool Contains(long long number) const;

 private:
  struct Range {
    long long first = 0;
    long long last = 0;  // inclusive
  };
  std::vector<Range> _ranges;
};

}  // namespace EvExport
