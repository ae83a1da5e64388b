/*
 * Compares the whole progress line with the expected text for a table of figures. Each row fills a
 * ProgressFigures through Figures and names the string ProgressText must return, so wording,
 * plurals and rounding are checked together. With no spill done the line drops the rate, and
 * without a rate or a total it drops the time left.
 */
#include "ev-export/jobs/ProgressText.hh"

#include <gtest/gtest.h>

namespace {

using EvExport::ProgressFigures;
using EvExport::ProgressText;

ProgressFigures Figures(long done, long events, double seconds, std::optional<long> total, bool exact) {
  ProgressFigures figures;
  figures.spillsDone = done;
  figures.eventsWritten = events;
  figures.seconds = seconds;
  figures.spillsTotal = total;
  figures.totalExact = exact;
  return figures;
}

// The time left is the spills left over the rate: 90 of 400 in 10 s is 9.0 a second, and 310 / 9
// gives 34 s. 2000 left at 10 a second make 200 s, told as 3 min 20 s.
TEST(ProgressText, TellsTheTotalTheRateAndTheTimeLeftAsFarAsTheyAreKnown) {
  struct Case {
    const char* name;
    ProgressFigures figures;
    const char* text;
  } const cases[] = {
      {"nothing done yet", Figures(0, 0, 0.5, std::nullopt, false), "ev-export: 0 spills, 0 events"},
      {"nothing done of a known total: no rate, so no time left", Figures(0, 0, 0.5, 400, false),
       "ev-export: 0 of about 400 spills, 0 events"},
      {"a pipe: no total, so no time left", Figures(5, 12, 2.0, std::nullopt, false),
       "ev-export: 5 spills, 12 events, 2.5 spills/s"},
      {"an estimated total", Figures(90, 450, 10.0, 400, false),
       "ev-export: 90 of about 400 spills, 450 events, 9.0 spills/s, 34 s left"},
      {"a counted total", Figures(100, 500, 10.0, 400, true),
       "ev-export: 100 of 400 spills, 500 events, 10 spills/s, 30 s left"},
      {"minutes left", Figures(1000, 5000, 100.0, 3000, true),
       "ev-export: 1000 of 3000 spills, 5000 events, 10 spills/s, 3 min 20 s left"},
      {"hours left", Figures(1000, 5000, 100.0, 37000, true),
       "ev-export: 1000 of 37000 spills, 5000 events, 10 spills/s, 1 h 00 min left"},
      {"one of one", Figures(1, 1, 0.5, 1, true), "ev-export: 1 of 1 spill, 1 event, 2.0 spills/s, 0 s left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressText(c.figures), c.text);
  }
}

}  // namespace
