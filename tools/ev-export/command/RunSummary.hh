#pragma once

#include <string>

namespace EvExport {

// What a run did, counted as it happened, and the closing line that reports
// it. Every spill read is counted once more: exported, skipped or failed.
struct RunSummary {
  long spillsRead = 0;         // non-blank input lines taken up
  long spillsFailed = 0;       // lines that were no spill, or whose export failed
  long spillsExported = 0;     // spills the reducer selected and exported in full
  long spillsSkipped = 0;      // spills the reducer did not select
  long eventsWritten = 0;      // output files the exports put into the output folder
  bool inputFailed = false;    // an input file could not be opened or read
  bool sharingFailed = false;  // the run's shares of its archive or Phoenix file could not be put in place

  bool allWentThrough() const { return spillsFailed == 0 && !inputFailed && !sharingFailed; }

  // "ev-export: 12 spills read, 10 exported, 2 skipped, 50 events written to out/ in 0.41 s"
  // (the failed and skipped counts only when there are any).
  std::string Line(const std::string& dest, double seconds) const;
};

}  // namespace EvExport
