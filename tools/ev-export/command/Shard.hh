#pragma once

namespace EvExport {

// The part of a run that one job of an array job takes: shard `index` of
// `count` takes the spill lines whose position among all spill lines of the
// inputs (non-blank lines, every input in order, counted from 0) is `index`
// modulo `count`. The shards 0 to count - 1 together take every line once.
struct Shard {
  int index = 0;  // 0 <= index < count
  int count = 1;

  bool Takes(long position) const { return position % count == index; }
};

}  // namespace EvExport
