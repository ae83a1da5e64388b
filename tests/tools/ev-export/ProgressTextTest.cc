#include "ev-export/jobs/ProgressText.hh"

#include <gtest/gtest.h>

namespace {

using EvExport::ProgressFigures;
using EvExport::ProgressText;

ProgressFigures Figures(long read, long done, long events, double seconds, std::optional<double> inputRead) {
  ProgressFigures figures;
  figures.spillsRead = read;
  figures.spillsDone = done;
  figures.eventsWritten = events;
  figures.seconds = seconds;
  figures.inputRead = inputRead;
  return figures;
}

TEST(ProgressText, TellsTheTotalTheRateAndTheTimeLeftAsFarAsTheyAreKnown) {
  struct Case {
    const char* name;
    ProgressFigures figures;
    const char* text;
  } const cases[] = {
      {"nothing done yet", Figures(0, 0, 0, 0.5, std::nullopt), "ev-export: 0 spills, 0 events"},
      {"a pipe: no total, so no time left", Figures(6, 5, 12, 2.0, std::nullopt),
       "ev-export: 5 spills, 12 events, 2.5 spills/s"},
      {"a quarter of the file read", Figures(100, 90, 450, 10.0, 0.25),
       "ev-export: 90 of about 400 spills, 450 events, 9.0 spills/s, 34 s left"},
      {"all of it read: the total is exact", Figures(400, 100, 500, 10.0, 1.0),
       "ev-export: 100 of 400 spills, 500 events, 10 spills/s, 30 s left"},
      {"minutes left", Figures(3000, 1000, 5000, 100.0, 1.0),
       "ev-export: 1000 of 3000 spills, 5000 events, 10 spills/s, 3 min 20 s left"},
      {"hours left", Figures(37000, 1000, 5000, 100.0, 1.0),
       "ev-export: 1000 of 37000 spills, 5000 events, 10 spills/s, 1 h 00 min left"},
      {"the estimate is never below what was read", Figures(10, 2, 4, 1.0, 0.999),
       "ev-export: 2 of about 10 spills, 4 events, 2.0 spills/s, 4 s left"},
      {"one of one", Figures(1, 1, 1, 0.5, 1.0), "ev-export: 1 of 1 spill, 1 event, 2.0 spills/s, 0 s left"},
      {"nothing read of a known size yet", Figures(0, 0, 0, 0.1, 0.0), "ev-export: 0 spills, 0 events"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressText(c.figures), c.text);
  }
}

}  // namespace
