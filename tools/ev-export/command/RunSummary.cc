/*
 * Builds the closing line of a run from its counts, leaving out the failed and skipped ones when
 * they are zero.
 */
#include "ev-export/command/RunSummary.hh"

#include <cstdio>

namespace EvExport {
namespace {

std::string Count(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string RunSummary::Line(const std::string& dest, double seconds) const {
  std::string line = "ev-export: " + Count(spillsRead, "spill", "spills") + " read, ";
  if (spillsFailed > 0) line += std::to_string(spillsFailed) + " failed, ";
  line += std::to_string(spillsExported) + " exported, ";
  if (spillsSkipped > 0) line += std::to_string(spillsSkipped) + " skipped, ";
  // The folder is shown with one closing slash: "out" becomes "out/", and "out/" stays as it is.
  line +=
      Count(eventsWritten, "event", "events") + " written to " + dest + (dest.empty() || dest.back() != '/' ? "/" : "");
  char time[32];
  std::snprintf(time, sizeof time, " in %.2f s", seconds);
  return line + time;
}

}  // namespace EvExport
