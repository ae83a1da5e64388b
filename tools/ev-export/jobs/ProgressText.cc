/*
 * Builds the progress line from one set of figures, adding the total, the rate and the time left
 * only where the figures allow them.
 */
#include "ev-export/jobs/ProgressText.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace EvExport {
namespace {

std::string Count(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// "45 s", "3 min 20 s", "2 h 05 min": as precise as the estimate deserves.
std::string Duration(double seconds) {
  // Rounded before the unit is chosen, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
  const long s = std::lround(seconds);
  char text[32];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%ld s", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(const ProgressFigures& f) {
  std::string text = "ev-export: " + std::to_string(f.spillsDone);
  if (f.spillsTotal) text += std::string(" of ") + (f.totalExact ? "" : "about ") + std::to_string(*f.spillsTotal);
  text += f.spillsTotal.value_or(f.spillsDone) == 1 ? " spill, " : " spills, ";
  text += Count(f.eventsWritten, "event", "events");
  if (f.spillsDone > 0 && f.seconds > 0) {
    const double rate = f.spillsDone / f.seconds;
    char figure[32];
    std::snprintf(figure, sizeof figure, rate < 10 ? ", %.1f spills/s" : ", %.0f spills/s", rate);
    text += figure;
    // With 100 of 300 spills done in 50 s the rate is 2 and "1 min 40 s left" is shown. An
    // estimate already passed gives 0 s, not a negative time.
    if (f.spillsTotal) text += ", " + Duration(std::max(0L, *f.spillsTotal - f.spillsDone) / rate) + " left";
  }
  return text;
}

}  // namespace EvExport
