#pragma once

#include <string>

namespace EvExport {

// What a run did, counted as it happened, and the closing line that reports it.
struct RunSummary {
  long spillsRead = 0;     // non-blank input lines taken up
  long spillsFailed = 0;   // lines that were no spill, or whose export failed
  long spillsExported = 0; // spills the reducer selected and exported in full
  long eventsWritten = 0;  // output files the exports created or replaced
  bool inputFailed = false;  // an input file could not be opened or read

  bool allWentThrough() const { return spillsFailed == 0 && !inputFailed; }

  // "ev-export: 12 spills read, 10 exported, 50 events written to out/ in 0.41 s"
  std::string Line(const std::string& dest, double seconds) const;
};

}  // namespace EvExport
