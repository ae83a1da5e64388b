#pragma once

#include <cstdlib>
#include <numeric>

namespace EvExport {

// The part of a run that one job of an array job takes: shard `index` of
// `count` takes the spill lines whose position among all spill lines of the
// inputs (non-blank lines, every input in order, counted from 0) is `index`
// modulo `count`. The shards 0 to count - 1 together take every line once.
// Lines, not selected spills, are dealt out so that a shard parses only its
// own lines: parsing every spill of the input would cost each shard about a
// tenth of the whole run's export time.
struct Shard {
  int index = 0;  // 0 <= index < count
  int count = 1;

  bool Takes(long position) const { return position % count == index; }
  // Whether the spills a step selects (every step-th spill) spread over all
  // shards: not when the step and the count share a factor.
  bool DealsEvenly(int step) const {
    return step == 0 || std::gcd(std::llabs(step), static_cast<long long>(count)) == 1;
  }
};

}  // namespace EvExport
