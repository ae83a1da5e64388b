// A spill of 10,000 events: every file complete, and memory that does not
// grow with the number of events exported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Converters/JsonCppSpillConverter.hh"
#include "DataStructure/Data.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "Utils/JsonWrapper.hh"
#include "tests/reliability/ChildRun.hh"
#include "tests/reliability/FaultSetup.hh"

namespace reliability {
namespace {

constexpr int kEvents = 10000;

// A small geometry file keeps 10,000 output files cheap to write and read.
const char kGeometry[] =
    "<?xml version=\"1.0\" ?>\n"
    "<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\">\n"
    "  <heprep:type version=\"null\" name=\"Detector\">\n"
    "  </heprep:type>\n"
    "</heprep:heprep>\n";

// The progress lines of 10,000 events go nowhere instead of into the test log.
class QuietStandardStreams {
 public:
  QuietStandardStreams() : out(std::cout.rdbuf(sink.rdbuf())), err(std::cerr.rdbuf(sink.rdbuf())) {}
  ~QuietStandardStreams() {
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
  }

 private:
  std::ostringstream sink;
  std::streambuf* out;  // not owned
  std::streambuf* err;  // not owned
};

std::unique_ptr<VANT::Data> Spill(int events) {
  const Json::Value json = VANT::JsonWrapper::StringToJson(SpillDocument(std::vector<int>(events, 2)));
  return std::unique_ptr<VANT::Data>(VANT::JsonCppSpillConverter().convert(&json));
}

// Peak memory (kB) above the start while the reducer exports the spill.
long ExportGrowthKb(FaultSandbox& sandbox, int events) {
  const std::unique_ptr<VANT::Data> data = Spill(events);
  VANT::ReduceCppEVExport reducer;
  reducer.birth("{\"EVOnlineSpillStep\": 1}");
  QuietStandardStreams quiet;
  ResetPeakResident();
  const long before = PeakResidentKb();
  reducer.process(data.get());
  const long growth = PeakResidentKb() - before;
  const std::vector<std::string> names = sandbox.OutputFiles();
  EXPECT_EQ(names.size(), static_cast<size_t>(events));
  for (const std::string& name : names) {
    if (!IsCompleteOutput(sandbox.Read("out/" + name))) ADD_FAILURE() << name << " is incomplete";
  }
  EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
  return growth;
}

// Nothing of an event survives into the next: every file is complete, and
// exporting ten times the events needs no more memory than exporting a tenth
// of them (the spill itself is built before the measurement starts).
TEST(SpillScaleTest, EveryFileCompleteAndMemoryFlat) {
  long small = 0, large = 0;
  {
    FaultSandbox sandbox;
    setenv("EV_DETGEOM_FILE", sandbox.Write("geometry.heprep", kGeometry).c_str(), 1);
    small = ExportGrowthKb(sandbox, kEvents / 10);
  }
  {
    FaultSandbox sandbox;
    setenv("EV_DETGEOM_FILE", sandbox.Write("geometry.heprep", kGeometry).c_str(), 1);
    large = ExportGrowthKb(sandbox, kEvents);
  }
  std::cout << "peak growth while exporting: " << small << " kB for " << kEvents / 10 << " events, " << large
            << " kB for " << kEvents << " events" << std::endl;
  EXPECT_LT(large, small + 4096) << "memory grows with the number of events exported";
}

}  // namespace
}  // namespace reliability
