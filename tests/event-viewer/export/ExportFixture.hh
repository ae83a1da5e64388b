#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "event-viewer/EVEvent.hh"

namespace EventViewer {
namespace testing {

// Every export test runs in a fresh temporary folder, made the working folder
// (the exporter writes "data.heprep" there), with the exporter's environment
// variables unset; the folder, the working folder and the variables are put
// back afterwards.
class ExportFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void SetEnv(const char* name, const std::string& value);
  // Points the exporter at the test module tree and the test geometry file.
  void UseTestGeometry();

  std::string Path(const std::string& name) const { return folder + "/" + name; }
  std::string WriteFile(const std::string& name, const std::string& content) const;

  std::string folder;

 private:
  std::string previousFolder;
  std::map<std::string, std::optional<std::string>> savedEnv;
};

// A record as the spill reader leaves it after Reset: nothing present.
EVEvent EmptyEvent(int run, int spill, int eventNumber);

// An event of every kind of record, whose file is the golden full_event.heprep
// whatever its numbers (they only name the file).
EVEvent GoldenEvent(int run = 512, int eventNumber = 7);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The text of every line of text in order, line ends dropped.
std::vector<std::string> Lines(const std::string& text);

// Source tree folders, passed in by the build.
std::string TestDataFolder();
std::string SourceFolder();

// Runs xmllint against the HepRep schema; skips the test (with the reason)
// when the schema or xmllint is not there.
void ExpectValidHepRep(const std::string& path);

// Standard output and error of a call, captured at the descriptor level (so
// child processes and both C++ and C streams are seen).
struct Captured {
  std::string out;
  std::string err;
};
template <typename Call>
Captured Capture(Call call) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  call();
  Captured captured;
  captured.out = ::testing::internal::GetCapturedStdout();
  captured.err = ::testing::internal::GetCapturedStderr();
  return captured;
}

// One point element of an output file.
struct Point {
  double x, y, z;
};
// The points of the single primitive of the type named typeName.
std::vector<Point> PointsOfType(const std::string& heprep, const std::string& typeName);
// The same points' numbers as the file writes them, x, y and z of each in turn, each followed by a space.
std::string NumbersOfType(const std::string& heprep, const std::string& typeName);

}  // namespace testing
}  // namespace EventViewer
