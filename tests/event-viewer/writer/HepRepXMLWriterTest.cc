/*
 * Pins down the exact bytes HepRepXMLWriter produces and the exact messages it prints on standard
 * output. Most tests drive a writer through a sequence of add calls between open and close, read
 * the file back and compare it with text assembled from kHeader, typeLine, tagLine and kRootEnd.
 * Others leave the writer unopened, make its stream fail or hand it null texts, and check which
 * calls are refused and what remains on disk. Cases that need a file size limit run in a child
 * process, so the limit does not reach the other tests. The last test passes a document to
 * xmllint.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "event-viewer/HepRepXMLWriter.hh"

// POSIX leaves this declaration to the program; validate hands it to posix_spawnp so that xmllint
// inherits the environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What open writes at once. It is three lines long, so in the tests that index lines the first
// element stands at index 3.
const std::string kHeader =
    "<?xml version=\"1.0\" ?>\n"
    "<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\"\n"
    "  xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\" xsi:schemaLocation=\"HepRep.xsd\">\n";
const std::string kRootEnd = "</heprep:heprep>\n";
// The name given to a type that the writer inserts for a depth the caller skipped.
const std::string kFiller = "Layer Inserted by HepRepXMLWriter";

// Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as an empty
// string, which is why the golden tests first assert that their text is not empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Line ends are dropped, and a last line without one still counts as a line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line of nothing but spaces counts in full, and an empty line gives 0.
std::size_t leadingSpaces(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? line.size() : first;
}

// What the call printed on standard output.
std::string stdoutOf(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

// Each depth adds a type line and an instance line, two spaces apart, so a type at depth d is
// expected at 2 + 4d spaces: 2, 6, 10.
std::string typeLine(int spaces, const std::string& name) {
  return std::string(spaces, ' ') + "<heprep:type version=\"null\" name=\"" + name + "\">\n";
}

std::string tagLine(int spaces, const std::string& tag) { return std::string(spaces, ' ') + tag + "\n"; }

class HepRepXMLWriterTest : public testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the string must be writable and the directory
  // name is taken from it afterwards. Each test gets a directory of its own, which TearDown
  // removes with all its files.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "heprep-writer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // The file a sequence of calls between open and close produces.
  std::string written(const std::function<void(HepRepXMLWriter&)>& calls, const char* name = "out.heprep") {
    // Each call uses a new writer, so no nesting or stream state carries over between two
    // documents. The default name is reused within a test, and a later open replaces the earlier
    // content.
    const std::string file = path(name);
    HepRepXMLWriter writer;
    writer.open(file.c_str());
    calls(writer);
    writer.close();
    return readFile(file);
  }

  fs::path dir;
};

// The calls that write the golden TOFPoints.heprep.
void WriteTofPointsDocument(HepRepXMLWriter& w) {
  // The literal picks the overload of addAttValue: text, double, int, bool, then three doubles for
  // a colour. The points add a value that needs rounding to six digits and one on each side of the
  // switch to an exponent, 0.0001 and 0.00001.
  w.addType("TOFPoints", 0);
  w.addInstance();
  w.addAttDef("Px", "Track momentum x component", "Physics", "GeV");
  w.addAttValue("DrawAs", "Point");
  w.addAttValue("DrawAs", 1.5);
  w.addAttValue("DrawAs", 3);
  w.addAttValue("DrawAs", true);
  w.addAttValue("DrawAs", 0.0, 1.0, 1.0);
  w.addPrimitive();
  w.addPoint(1, -2.5, 1234567);
  w.addPoint(0, 0.0001, 0.00001);
}

TEST_F(HepRepXMLWriterTest, WritesTheDocumentExactly) {
  const std::string golden = readFile(EV_WRITER_DATA_DIR "/TOFPoints.heprep");
  ASSERT_FALSE(golden.empty()) << "golden file missing";
  std::string file;
  // Output is captured around the whole sequence, so a refusal message from any of the calls fails
  // the test even if the file came out right.
  const std::string printed = stdoutOf([&] { file = written(WriteTofPointsDocument); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(file, golden);
}

// The document written into memory is the file's, byte for byte, and the same
// writer then writes files again as before.
TEST_F(HepRepXMLWriterTest, WritesTheSameDocumentIntoMemory) {
  const std::string golden = readFile(EV_WRITER_DATA_DIR "/TOFPoints.heprep");
  ASSERT_FALSE(golden.empty()) << "golden file missing";
  HepRepXMLWriter writer;
  GrowingText text;
  // Shows that openInMemory empties the text it is given: the later comparison with the golden
  // text leaves no place for these words.
  text.Append("left from before");
  const std::string printed = stdoutOf([&] {
    writer.openInMemory(text);
    WriteTofPointsDocument(writer);
    writer.close();
  });
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(writer.good());
  EXPECT_EQ(text.view(), golden);

  // Closed: the text is no longer written to, and a file can be opened again.
  const std::string afterClose = stdoutOf([&] { writer.addType("T", 0); });
  // Nothing is printed because the first operation after a close still passes the stream test and
  // its write is lost. The open below has to clear that failed state for the second document to
  // succeed.
  EXPECT_EQ(afterClose, "");
  EXPECT_EQ(text.view(), golden);
  const std::string file = path("again.heprep");
  writer.open(file.c_str());
  WriteTofPointsDocument(writer);
  writer.close();
  EXPECT_EQ(readFile(file), golden);
}

TEST_F(HepRepXMLWriterTest, OpeningMemoryCompletesAnOpenFile) {
  const std::string file = path("first.heprep");
  HepRepXMLWriter writer;
  writer.open(file.c_str());
  writer.addType("T", 0);
  GrowingText text;
  writer.openInMemory(text);
  // Switching to memory ends the open type and the root in the file, just as a close would, and
  // the text starts with a header of its own.
  EXPECT_EQ(readFile(file), kHeader + typeLine(2, "T") + tagLine(2, "</heprep:type>") + kRootEnd);
  EXPECT_EQ(text.view(), kHeader);
  // A null value fails the stream in memory too. What had been written up to the opening quote
  // stays in the text, and good() reports the failure.
  writer.addAttValue("n", static_cast<const char*>(nullptr));
  EXPECT_FALSE(writer.good());
  EXPECT_EQ(text.view(), kHeader + tagLine(0, "  <heprep:attvalue showLabel=\"NONE\" name=\"n\"") + "    value=\"");
}

TEST_F(HepRepXMLWriterTest, EveryLineIsOnDiskAsSoonAsItIsWritten) {
  const std::string file = path("out.heprep");
  HepRepXMLWriter writer;
  writer.open(file.c_str());
  EXPECT_EQ(readFile(file), kHeader);
  writer.addType("T", 0);
  writer.addInstance();
  writer.addAttValue("a", 2);
  // Read while the writer is still open, so the lines can be there only if they were flushed as
  // they were written. No end tags are expected yet.
  EXPECT_EQ(readFile(file), kHeader + typeLine(2, "T") + tagLine(4, "<heprep:instance>") +
                                tagLine(6, "<heprep:attvalue showLabel=\"NONE\" name=\"a\"") +
                                tagLine(8, "value=\"2\"/>"));
}

// Depth 2 for A needs a filler type with an instance at depths 0 and 1, which puts A at 10 spaces.
// B at depth 1 ends A and the depth 1 filler with its instance, then opens inside the instance of
// the depth 0 filler.
TEST_F(HepRepXMLWriterTest, InsertsFillerLayersAndEndsThemForAShallowerType) {
  const std::string file = written([](HepRepXMLWriter& w) {
    w.addType("A", 2);
    w.addType("B", 1);
  });
  EXPECT_EQ(file, kHeader + typeLine(2, kFiller) + tagLine(4, "<heprep:instance>") + typeLine(6, kFiller) +
                      tagLine(8, "<heprep:instance>") + typeLine(10, "A") + tagLine(10, "</heprep:type>") +
                      tagLine(8, "</heprep:instance>") + tagLine(6, "</heprep:type>") + typeLine(6, "B") +
                      tagLine(6, "</heprep:type>") + tagLine(4, "</heprep:instance>") + tagLine(2, "</heprep:type>") +
                      kRootEnd);
}

// On the second pass the type line is not repeated: the point, primitive and instance are ended
// and a new instance follows in the same type. The single type end comes with the close.
TEST_F(HepRepXMLWriterTest, TheSameNameAtTheSameDepthContinuesTheType) {
  const std::string file = written([](HepRepXMLWriter& w) {
    for (int pass = 0; pass < 2; ++pass) {
      w.addType("TKUTrackPoint", 0);
      w.addInstance();
      // The multiplication makes the argument a double, so the overload for doubles is called and
      // not the one for int.
      w.addAttValue("Px", 1.0 * pass);
      w.addPrimitive();
      w.addPoint(pass, 0, 0);
    }
  });
  const std::string instance = tagLine(4, "<heprep:instance>");
  const std::string pointEnd = tagLine(8, "</heprep:point>") + tagLine(6, "</heprep:primitive>");
  const std::string px = tagLine(6, "<heprep:attvalue showLabel=\"NONE\" name=\"Px\"");
  EXPECT_EQ(file, kHeader + typeLine(2, "TKUTrackPoint") + instance + px + tagLine(8, "value=\"0\"/>") +
                      tagLine(6, "<heprep:primitive>") + tagLine(8, "<heprep:point x=\"0\" y=\"0\" z=\"0\">") +
                      pointEnd + tagLine(4, "</heprep:instance>") + instance + px + tagLine(8, "value=\"1\"/>") +
                      tagLine(6, "<heprep:primitive>") + tagLine(8, "<heprep:point x=\"1\" y=\"0\" z=\"0\">") +
                      pointEnd + tagLine(4, "</heprep:instance>") + tagLine(2, "</heprep:type>") + kRootEnd);
}

// The caller's buffer may change or go after addType: what counts as the same
// name later is the name as it was given.
TEST_F(HepRepXMLWriterTest, ComparesLaterNamesWithItsOwnCopyOfTheTypeName) {
  // The two cases fail in opposite ways for a writer that kept the pointer. In the first it would
  // find "B" equal to "B" and continue the type; in the second it would find "B" instead of "A"
  // and start another.
  struct Case {
    const char* name;
    const char* bufferBecomes;
    const char* nextName;
    std::string written;
  } const cases[] = {
      {"buffer changed to the next name", "B", "B",
       typeLine(2, "A") + tagLine(2, "</heprep:type>") + typeLine(2, "B") + tagLine(2, "</heprep:type>")},
      {"buffer changed away from the name", "B", "A", typeLine(2, "A") + tagLine(2, "</heprep:type>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char caller[8] = "A";
    const std::string file = written([&](HepRepXMLWriter& w) {
      w.addType(caller, 0);
      // Same address, new content: a kept pointer would now read the changed name.
      std::snprintf(caller, sizeof caller, "%s", c.bufferBecomes);
      w.addType(c.nextName, 0);
    });
    EXPECT_EQ(file, kHeader + c.written + kRootEnd);
  }
}

// The new name ends everything open in A from the inside out: point, primitive, instance, type. B
// then starts at the same two spaces.
TEST_F(HepRepXMLWriterTest, ADifferentNameAtTheSameDepthStartsASibling) {
  const std::string file = written([](HepRepXMLWriter& w) {
    w.addType("A", 0);
    w.addInstance();
    w.addPrimitive();
    w.addPoint(1, 2, 3);
    w.addType("B", 0);
    w.addInstance();
  });
  EXPECT_EQ(file, kHeader + typeLine(2, "A") + tagLine(4, "<heprep:instance>") + tagLine(6, "<heprep:primitive>") +
                      tagLine(8, "<heprep:point x=\"1\" y=\"2\" z=\"3\">") + tagLine(8, "</heprep:point>") +
                      tagLine(6, "</heprep:primitive>") + tagLine(4, "</heprep:instance>") +
                      tagLine(2, "</heprep:type>") + typeLine(2, "B") + tagLine(4, "<heprep:instance>") +
                      tagLine(4, "</heprep:instance>") + tagLine(2, "</heprep:type>") + kRootEnd);
}

// Depths are held between 0 and 49. Each request out of range must give the same bytes as the
// limit it is held to.
TEST_F(HepRepXMLWriterTest, ClampsTheDepth) {
  struct Case {
    const char* name;
    int requested;
    int effective;
  } const cases[] = {{"above the deepest", 60, 49}, {"negative", -3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string requested = written([&](HepRepXMLWriter& w) { w.addType("T", c.requested); }, "a.heprep");
    const std::string effective = written([&](HepRepXMLWriter& w) { w.addType("T", c.effective); }, "b.heprep");
    EXPECT_EQ(requested, effective);
    std::size_t fillers = 0;
    // One filler name appears for each skipped depth, so the count equals the effective depth: 49
    // for a request of 60, none for -3.
    for (std::size_t at = requested.find(kFiller); at != std::string::npos; at = requested.find(kFiller, at + 1))
      ++fillers;
    EXPECT_EQ(fillers, static_cast<std::size_t>(c.effective));
    EXPECT_NE(requested.find("name=\"T\""), std::string::npos);
  }
}

TEST_F(HepRepXMLWriterTest, AnEmptyNameOpensNoTypeButStillInsertsFillers) {
  std::string printed;
  const std::string file = written([&](HepRepXMLWriter& w) {
    // No type results from this call, so the addInstance after it finds none open and says so.
    w.addType("", 0);
    printed = stdoutOf([&] { w.addInstance(); });
    // Depth 2 still brings fillers at depths 0 and 1 with their instances, but no type line
    // follows and no end tag for one is written at close.
    w.addType("", 2);
  });
  EXPECT_EQ(printed, "HepRepXMLWriter:addInstance No HepRep Type is currently open\n");
  EXPECT_EQ(file, kHeader + typeLine(2, kFiller) + tagLine(4, "<heprep:instance>") + typeLine(6, kFiller) +
                      tagLine(8, "<heprep:instance>") + tagLine(8, "</heprep:instance>") +
                      tagLine(6, "</heprep:type>") + tagLine(4, "</heprep:instance>") + tagLine(2, "</heprep:type>") +
                      kRootEnd);
}

// Depth 11 is the last to follow the usual step: 2 + 4 * 11 = 46 spaces for the type and 48 for
// its instance. The type at depth 12 and the instance at depth 14 stay at 48, while primitive and
// point still add two each, giving 50 and 52.
TEST_F(HepRepXMLWriterTest, IndentationCountsOnlyTheFirstTwelveTypeLevels) {
  const std::vector<std::string> lines = linesOf(written([](HepRepXMLWriter& w) {
    for (int depth = 0; depth <= 14; ++depth) {
      w.addType(("T" + std::to_string(depth)).c_str(), depth);
      w.addInstance();
    }
    w.addPrimitive();
    w.addPoint(1, 2, 3);
  }));
  // Three header lines, then a type line and an instance line per depth.
  struct Case {
    const char* name;
    // Index into the lines. Each type nests in the instance before it, so no end tags come
    // between: depth d has its type at 3 + 2d and its instance at 4 + 2d. Depth 14 therefore ends
    // at 32, with the primitive at 33 and the point at 34.
    std::size_t line;
    const char* text;
    std::size_t spaces;
  } const cases[] = {
      {"type at depth 11", 3 + 2 * 11, "<heprep:type version=\"null\" name=\"T11\">", 46},
      {"instance at depth 11", 4 + 2 * 11, "<heprep:instance>", 48},
      {"type at depth 12", 3 + 2 * 12, "<heprep:type version=\"null\" name=\"T12\">", 48},
      {"instance at depth 14", 4 + 2 * 14, "<heprep:instance>", 48},
      {"primitive inside depth 14", 33, "<heprep:primitive>", 50},
      {"point inside depth 14", 34, "<heprep:point x=\"1\" y=\"2\" z=\"3\">", 52},
  };
  ASSERT_GT(lines.size(), 34u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Text and indentation are compared apart, so a failure tells which of the two is wrong.
    EXPECT_EQ(lines[c.line].substr(leadingSpaces(lines[c.line])), c.text);
    EXPECT_EQ(leadingSpaces(lines[c.line]), c.spaces);
  }
}

TEST_F(HepRepXMLWriterTest, MisplacedElementsAreReportedAndNothingIsWritten) {
  using Calls = std::function<void(HepRepXMLWriter&)>;
  struct Case {
    const char* name;
    Calls before;
    Calls misuse;
    const char* message;
  } const cases[] = {
      {"point right after an instance",
       [](HepRepXMLWriter& w) {
         w.addType("T", 0);
         w.addInstance();
       },
       [](HepRepXMLWriter& w) { w.addPoint(1, 2, 3); },
       "HepRepXMLWriter:addPoint No HepRep Primitive is currently open\n"},
      {"point without any type", [](HepRepXMLWriter&) {}, [](HepRepXMLWriter& w) { w.addPoint(1, 2, 3); },
       "HepRepXMLWriter:addPoint No HepRep Primitive is currently open\n"},
      {"primitive in a type just started",
       [](HepRepXMLWriter& w) {
         w.addType("T", 0);
         w.addInstance();
         // The new type ends T together with its instance, and U has no instance yet, so a
         // primitive has no place to go.
         w.addType("U", 0);
       },
       [](HepRepXMLWriter& w) { w.addPrimitive(); },
       "HepRepXMLWriter:addPrimitive No HepRep Instance is currently open\n"},
      {"primitive after its instance ended",
       [](HepRepXMLWriter& w) {
         w.addType("T", 0);
         w.addInstance();
         w.endInstance();
       },
       [](HepRepXMLWriter& w) { w.addPrimitive(); },
       "HepRepXMLWriter:addPrimitive No HepRep Instance is currently open\n"},
      {"primitive without any type", [](HepRepXMLWriter&) {}, [](HepRepXMLWriter& w) { w.addPrimitive(); },
       "HepRepXMLWriter:addPrimitive No HepRep Instance is currently open\n"},
      {"instance before any type", [](HepRepXMLWriter&) {}, [](HepRepXMLWriter& w) { w.addInstance(); },
       "HepRepXMLWriter:addInstance No HepRep Type is currently open\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string printed;
    const std::string withMisuse = written(
        [&](HepRepXMLWriter& w) {
          c.before(w);
          // Captured around the misuse alone; the calls in before are meant to be valid.
          printed = stdoutOf([&] { c.misuse(w); });
        },
        "misuse.heprep");
    EXPECT_EQ(printed, c.message);
    // The reference document is made from the same calls without the misuse. Equal bytes show that
    // the refused call wrote nothing and left the nesting as it was.
    EXPECT_EQ(withMisuse, written(c.before, "reference.heprep"));
  }
}

// Every operation that tests the stream refuses with its own message.
void expectEveryOperationRefused(HepRepXMLWriter& w) {
  // The writer passed in must already have a failed stream; a fresh one would let its first
  // operation through in silence. The message of addType ends in a full stop, unlike the others,
  // and the comparison is exact.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } const cases[] = {
      {"addType", [&] { w.addType("T", 0); }, "HepRepXMLWriter:addType No file is currently open.\n"},
      {"addInstance", [&] { w.addInstance(); }, "HepRepXMLWriter:addInstance No file is currently open\n"},
      {"addPrimitive", [&] { w.addPrimitive(); }, "HepRepXMLWriter:addPrimitive No file is currently open\n"},
      {"addPoint", [&] { w.addPoint(1, 2, 3); }, "HepRepXMLWriter:addPoint No file is currently open\n"},
      {"addAttDef", [&] { w.addAttDef("n", "d", "t", "e"); }, "HepRepXMLWriter:addAttDef No file is currently open\n"},
      {"addAttValue text", [&] { w.addAttValue("n", "v"); }, "HepRepXMLWriter:addAttValue No file is currently open\n"},
      {"addAttValue double", [&] { w.addAttValue("n", 1.5); },
       "HepRepXMLWriter:addAttValue No file is currently open\n"},
      {"addAttValue int", [&] { w.addAttValue("n", 3); }, "HepRepXMLWriter:addAttValue No file is currently open\n"},
      {"addAttValue bool", [&] { w.addAttValue("n", false); },
       "HepRepXMLWriter:addAttValue No file is currently open\n"},
      {"addAttValue colour", [&] { w.addAttValue("n", 1.0, 0.0, 0.0); },
       "HepRepXMLWriter:addAttValue No file is currently open\n"},
      {"close", [&] { w.close(); }, "HepRepXMLWriter:close No file is currently open\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The calls run one after another on the same writer, so this also shows that a refusal does
    // not clear the failed state.
    EXPECT_EQ(stdoutOf(c.call), c.message);
  }
}

TEST_F(HepRepXMLWriterTest, AFileThatCannotBeOpenedRefusesEveryOperation) {
  // The directory does not exist, so the open fails; the check further down makes sure the writer
  // did not create it.
  const std::string file = path("missing/out.heprep");
  HepRepXMLWriter writer;
  EXPECT_EQ(stdoutOf([&] { writer.open(file.c_str()); }),
            "HepRepXMLWriter:open Unable to write to file " + file + "\n");
  expectEveryOperationRefused(writer);
  EXPECT_FALSE(fs::exists(path("missing")));

  // A later successful open starts afresh.
  const std::string good = path("good.heprep");
  EXPECT_EQ(stdoutOf([&] {
              writer.open(good.c_str());
              writer.addType("T", 0);
              writer.close();
            }),
            "");
  EXPECT_EQ(readFile(good), kHeader + typeLine(2, "T") + tagLine(2, "</heprep:type>") + kRootEnd);
}

TEST_F(HepRepXMLWriterTest, AWriterNeverOpenedFailsSilentlyOnceThenRefuses) {
  HepRepXMLWriter writer;
  // Before any open the stream has not failed yet, so addType passes its test and prints nothing.
  // Its write fails, and from then on each operation sees the failed state.
  EXPECT_EQ(stdoutOf([&] { writer.addType("A", 0); }), "");
  expectEveryOperationRefused(writer);
  EXPECT_TRUE(fs::is_empty(dir));
}

// A stream that fails among the filler layers ends the loop through its
// condition; the filler still gets its addInstance (refused, with its message)
// and the rest of addType runs, its writes lost. Run in a child with an alarm,
// so that a loop that does not end fails the test instead of hanging it.
TEST_F(HepRepXMLWriterTest, AFailedStreamEndsTheFillerLoop) {
  const std::string file = path("limited.heprep");
  const std::string instanceRefused = "HepRepXMLWriter:addInstance No file is currently open\n";
  const std::string closeRefused = "HepRepXMLWriter:close No file is currently open\n";
  struct Case {
    const char* name;
    // Depths 1, 3 and 49 expect the same output: the loop stops after its first filler, however
    // many were still due.
    int depth;
    bool opened;
    rlim_t limit;  // bytes the opened file may grow to
    // For a writer never opened, the first refusal comes from the filler's own addInstance, the
    // second from the addInstance below and the third from close. With the opened file the
    // filler's instance passes the test and its line is lost silently, so one refusal fewer is
    // printed.
    std::string printed;
    std::string written;
  } const cases[] = {
      // The first filler's type line fails unseen, its instance is refused.
      {"never opened, depth 1", 1, false, 0, instanceRefused + instanceRefused + closeRefused, ""},
      {"never opened, depth 3", 3, false, 0, instanceRefused + instanceRefused + closeRefused, ""},
      {"never opened, depth 49", 49, false, 0, instanceRefused + instanceRefused + closeRefused, ""},
      // The first filler's instance passes the stream test, then its line fails.
      {"file full after the first filler's type line", 3, true, kHeader.size() + typeLine(2, kFiller).size(),
       instanceRefused + closeRefused, kHeader + typeLine(2, kFiller)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A death test matches standard error, while the writer prints on standard output, hence the
    // dup2. SIGXFSZ would by default kill the child at the size limit; ignored, the write fails
    // instead. std::exit does not destroy the local writer, so no message from a destructor is
    // added.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          alarm(10);
          signal(SIGXFSZ, SIG_IGN);
          HepRepXMLWriter writer;
          if (c.opened) {
            // The limit holds for the child process alone. It equals the size of the header and
            // the first filler's type line, so the next byte no longer fits.
            rlimit size{};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = c.limit;
            setrlimit(RLIMIT_FSIZE, &size);
            writer.open(file.c_str());
          }
          writer.addType("A", c.depth);
          writer.addInstance();
          writer.close();
          std::exit(0);
        },
        testing::ExitedWithCode(0), "^" + c.printed + "$");
    // The unopened cases come first and must not create the file, which then counts as empty text.
    EXPECT_EQ(fs::exists(file) ? readFile(file) : "", c.written);
  }
}

TEST_F(HepRepXMLWriterTest, ACloseWithoutAFileFailsSilentlyUntilTheNextOpen) {
  struct Case {
    const char* name;
    std::function<void(HepRepXMLWriter&)> prepare;
  } const cases[] = {
      {"right after construction", [](HepRepXMLWriter&) {}},
      {"right after a close",
       [this](HepRepXMLWriter& w) {
         w.open(path("first.heprep").c_str());
         w.close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("second.heprep");
    HepRepXMLWriter writer;
    EXPECT_EQ(stdoutOf([&] {
                c.prepare(writer);
                // No file is attached at this point in either case. The close prints nothing but
                // leaves the stream failed, as the refused addInstance shows, and the next open
                // recovers from it.
                writer.close();
              }),
              "");
    EXPECT_EQ(stdoutOf([&] { writer.addInstance(); }), "HepRepXMLWriter:addInstance No file is currently open\n");
    EXPECT_EQ(stdoutOf([&] {
                writer.open(file.c_str());
                writer.addType("T", 0);
                writer.close();
              }),
              "");
    EXPECT_EQ(readFile(file), kHeader + typeLine(2, "T") + tagLine(2, "</heprep:type>") + kRootEnd);
  }
  // The extra close added nothing to the file that was already complete: one header and one root
  // end.
  EXPECT_EQ(readFile(path("first.heprep")), kHeader + kRootEnd);
}

TEST_F(HepRepXMLWriterTest, AFailedWriteKeepsTheFileAttachedAndRefusesTheNextOpen) {
  // On Linux this device can be opened, but writes to it fail as on a full disk.
  if (!std::ofstream("/dev/full")) GTEST_SKIP() << "no /dev/full to write to";
  const std::string next = path("next.heprep");
  const std::string closeRefused = "HepRepXMLWriter:close No file is currently open\n";
  // Held by pointer so that the destructor can be run, and its output captured, at a chosen point.
  auto writer = std::make_unique<HepRepXMLWriter>();
  // The header is already lost here, but open itself stays silent; the failure shows at the next
  // operation.
  EXPECT_EQ(stdoutOf([&] { writer->open("/dev/full"); }), "");
  EXPECT_EQ(stdoutOf([&] { writer->addType("T", 0); }), "HepRepXMLWriter:addType No file is currently open.\n");
  EXPECT_EQ(stdoutOf([&] { writer->close(); }), closeRefused);
  // The open first tries to complete the file still attached, which is refused. That file stays
  // attached, so the new one cannot be opened and is not created.
  EXPECT_EQ(stdoutOf([&] { writer->open(next.c_str()); }),
            closeRefused + "HepRepXMLWriter:open Unable to write to file " + next + "\n");
  EXPECT_FALSE(fs::exists(next));
  // Destruction tries to complete the file once more, and says it cannot.
  EXPECT_EQ(stdoutOf([&] { writer.reset(); }), closeRefused);
}

TEST_F(HepRepXMLWriterTest, CloseReportsARootLineThatCannotBeWritten) {
  const std::string file = path("limited.heprep");
  // Includes the type's end tag, which close writes before the root end.
  const std::string body = typeLine(2, "T") + tagLine(2, "</heprep:type>");
  // The file may grow to hold everything but the root end line.
  const rlim_t limit = kHeader.size() + body.size();
  // As the stream is still good when close begins, it is not refused at its start. It ends the
  // type, then fails on the root line and prints a different message from the refusal. The
  // redirected output, the ignored signal and the exit serve as in the filler loop test.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &size);
        HepRepXMLWriter writer;
        writer.open(file.c_str());
        writer.addType("T", 0);
        writer.close();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^HepRepXMLWriter:close Unable to complete the file\n$");
  // What fitted stays on disk, without a root end.
  EXPECT_EQ(readFile(file), kHeader + body);
}

TEST_F(HepRepXMLWriterTest, ASecondOpenCompletesTheFirstFile) {
  const std::string first = path("first.heprep");
  const std::string second = path("second.heprep");
  HepRepXMLWriter writer;
  writer.open(first.c_str());
  writer.addType("T", 0);
  writer.addInstance();
  writer.addPrimitive();
  writer.addPoint(1, 2, 3);
  // Opening the second file ends the four open elements and the root of the first, without any
  // message.
  EXPECT_EQ(stdoutOf([&] { writer.open(second.c_str()); }), "");
  EXPECT_EQ(readFile(first), kHeader + typeLine(2, "T") + tagLine(4, "<heprep:instance>") +
                                 tagLine(6, "<heprep:primitive>") +
                                 tagLine(8, "<heprep:point x=\"1\" y=\"2\" z=\"3\">") + tagLine(8, "</heprep:point>") +
                                 tagLine(6, "</heprep:primitive>") + tagLine(4, "</heprep:instance>") +
                                 tagLine(2, "</heprep:type>") + kRootEnd);
  EXPECT_EQ(readFile(second), kHeader);
  // The nesting starts afresh in the second file.
  writer.addType("U", 1);
  writer.close();
  // Had the open type T been remembered, depth 1 would need no filler. The filler at depth 0 shows
  // that the new file starts with nothing open.
  EXPECT_EQ(readFile(second), kHeader + typeLine(2, kFiller) + tagLine(4, "<heprep:instance>") + typeLine(6, "U") +
                                  tagLine(6, "</heprep:type>") + tagLine(4, "</heprep:instance>") +
                                  tagLine(2, "</heprep:type>") + kRootEnd);
}

TEST_F(HepRepXMLWriterTest, DestroyingAnOpenWriterCompletesTheFile) {
  const std::string file = path("out.heprep");
  // The writer lives inside the captured call, so anything its destructor prints is captured too.
  const std::string printed = stdoutOf([&] {
    HepRepXMLWriter writer;
    writer.open(file.c_str());
    writer.addType("T", 0);
    writer.addInstance();
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(readFile(file), kHeader + typeLine(2, "T") + tagLine(4, "<heprep:instance>") +
                                tagLine(4, "</heprep:instance>") + tagLine(2, "</heprep:type>") + kRootEnd);
}

TEST_F(HepRepXMLWriterTest, NullTextsEndTheFileWhereTheyStand) {
  // Outside any type the element is indented by two spaces and its value line by four.
  const std::string attValueStart = tagLine(0, "  <heprep:attvalue showLabel=\"NONE\" name=\"n\"");
  struct Case {
    const char* name;
    std::function<void(HepRepXMLWriter&)> call;
    // What follows the header, up to the quote where the null text should begin. An empty string
    // marks the case that is refused before any write.
    std::string written;
    const char* message;
  } const cases[] = {
      {"attribute value", [](HepRepXMLWriter& w) { w.addAttValue("n", static_cast<const char*>(nullptr)); },
       attValueStart + "    value=\"", ""},
      {"attribute name", [](HepRepXMLWriter& w) { w.addAttValue(nullptr, 2); },
       "  <heprep:attvalue showLabel=\"NONE\" name=\"", ""},
      {"definition description", [](HepRepXMLWriter& w) { w.addAttDef("n", nullptr, "t", "e"); },
       "<heprep:attdef extra=\"e\" name=\"n\" type=\"t\"\n  desc=\"", ""},
      {"type name", [](HepRepXMLWriter& w) { w.addType(nullptr, 0); }, "",
       "HepRepXMLWriter:addType No type name given\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("out.heprep");
    // One writer for each case, reopening the same file name. The pointer lets the reset at the
    // end of the loop run the destructor under capture.
    auto writer = std::make_unique<HepRepXMLWriter>();
    writer->open(file.c_str());
    EXPECT_EQ(stdoutOf([&] { c.call(*writer); }), c.message);
    // Read before any close: the unfinished line has already reached the disk.
    EXPECT_EQ(readFile(file), kHeader + c.written);
    if (c.written.empty()) {
      // Refused before anything was written: the writer goes on.
      writer->close();
      EXPECT_EQ(readFile(file), kHeader + kRootEnd);
    } else {
      // The null text failed the stream, so the writer takes nothing more and the file stays cut
      // off at the quote.
      EXPECT_EQ(stdoutOf([&] { writer->addInstance(); }), "HepRepXMLWriter:addInstance No file is currently open\n");
    }
    // The destructor tries to complete a file that is still attached and reports the refusal.
    // After the successful close of the other case it has nothing to do and stays silent.
    EXPECT_EQ(stdoutOf([&] { writer.reset(); }),
              c.written.empty() ? "" : "HepRepXMLWriter:close No file is currently open\n");
  }
}

TEST_F(HepRepXMLWriterTest, ANullFileNameIsRefused) {
  HepRepXMLWriter writer;
  EXPECT_EQ(stdoutOf([&] { writer.open(nullptr); }), "HepRepXMLWriter:open No file name given\n");
  // Refused at once, unlike on a writer never opened, where the first addType is silent: the null
  // name has left the stream failed.
  EXPECT_EQ(stdoutOf([&] { writer.addType("T", 0); }), "HepRepXMLWriter:addType No file is currently open.\n");
}

// The text between the quotes of the named attribute on the line.
std::string attribute(const std::string& line, const std::string& name) {
  // The key includes the opening quote. It is found as plain text, so an attribute whose name
  // merely ends in the given name would match as well. A missing attribute gives a marker that
  // shows up in the failure message.
  const std::string key = name + "=\"";
  const std::size_t start = line.find(key);
  if (start == std::string::npos) return "<no " + name + ">";
  const std::size_t end = line.find('"', start + key.size());
  return line.substr(start + key.size(), end - start - key.size());
}

TEST_F(HepRepXMLWriterTest, WritesDoublesInGeneralNotationWithSchemaSpellingsForNonFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The non-finite spellings are those of XML Schema, NaN, INF and -INF, where printf would give
  // nan and inf. The sign of a NaN is dropped.
  struct Case {
    const char* name;
    double value;
    const char* text;
  } const cases[] = {
      {"zero", 0, "0"},
      {"one and a half", 1.5, "1.5"},
      {"largest without exponent", 100000, "100000"},
      {"rounded to six digits", 1234567, "1.23457e+06"},
      {"smallest without exponent", 0.0001, "0.0001"},
      {"small", 0.00001, "1e-05"},
      {"negative", -2.5, "-2.5"},
      {"no-data marker", 5673390.0, "5.67339e+06"},
      {"not a number", nan, "NaN"},
      {"negative not a number", -nan, "NaN"},
      {"infinity", inf, "INF"},
      {"negative infinity", -inf, "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = linesOf(written([&](HepRepXMLWriter& w) {
      w.addType("T", 0);
      w.addInstance();
      w.addAttValue("v", c.value);
      w.addPrimitive();
      w.addPoint(c.value, 1, c.value);
    }));
    // After three header lines come the type at 3, the instance at 4, the attribute on 5 and 6,
    // the primitive at 7 and the point at 8.
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(attribute(lines[6], "value"), c.text);
    EXPECT_EQ(attribute(lines[8], "x"), c.text);
    EXPECT_EQ(attribute(lines[8], "z"), c.text);
    // Handed out as written, the document the same.
    std::string numbers = "before ";
    // This overload of addPoint also appends the three numbers, each followed by a space, to the
    // string passed in. The word already in the string shows that it is extended and not replaced.
    const std::string document = written([&](HepRepXMLWriter& w) {
      w.addType("T", 0);
      w.addInstance();
      w.addAttValue("v", c.value);
      w.addPrimitive();
      w.addPoint(c.value, 1, c.value, numbers);
    });
    EXPECT_EQ(linesOf(document), lines);
    EXPECT_EQ(numbers, std::string("before ") + c.text + " 1 " + c.text + " ");
  }
}

TEST_F(HepRepXMLWriterTest, FiniteDoublesMatchPrintfGeneralFormat) {
  // Includes ties at the sixth digit, which go to the even neighbour: 123456.5 becomes 123456 and
  // 999999.5 becomes 1e+06.
  const double values[] = {-0.0,
                           0.1,
                           2.0 / 3.0,
                           999999.5,
                           123456.5,
                           1e-300,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  for (double value : values) {
    SCOPED_TRACE(value);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g", value);
    const std::vector<std::string> lines = linesOf(written([&](HepRepXMLWriter& w) { w.addAttValue("v", value); }));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(attribute(lines[4], "value"), expected);
  }
}

TEST_F(HepRepXMLWriterTest, WritesIntegersBooleansAndColours) {
  using Call = std::function<void(HepRepXMLWriter&)>;
  // Colour parts are multiplied by 255 and cut toward zero: 0.5 gives 127.5 and so 127, and 0.999
  // gives 254.745 and so 254. Nothing is clamped, so 2.0 gives 510, and -0.001 gives 0 without a
  // sign. The part of 2 to the power 62 has a product too large for 64 bits, so it cannot pass
  // through such an integer.
  struct Case {
    const char* name;
    Call call;
    const char* text;
  } const cases[] = {
      {"int zero", [](HepRepXMLWriter& w) { w.addAttValue("v", 0); }, "0"},
      {"negative int", [](HepRepXMLWriter& w) { w.addAttValue("v", -42); }, "-42"},
      {"largest int", [](HepRepXMLWriter& w) { w.addAttValue("v", INT_MAX); }, "2147483647"},
      {"smallest int", [](HepRepXMLWriter& w) { w.addAttValue("v", INT_MIN); }, "-2147483648"},
      {"true", [](HepRepXMLWriter& w) { w.addAttValue("v", true); }, "True"},
      {"false", [](HepRepXMLWriter& w) { w.addAttValue("v", false); }, "False"},
      {"grey truncates", [](HepRepXMLWriter& w) { w.addAttValue("v", 0.5, 0.5, 0.5); }, "127,127,127"},
      {"red", [](HepRepXMLWriter& w) { w.addAttValue("v", 1.0, 0.0, 0.0); }, "255,0,0"},
      {"not clamped", [](HepRepXMLWriter& w) { w.addAttValue("v", 2.0, 0.999, 0.0); }, "510,254,0"},
      {"truncated toward zero", [](HepRepXMLWriter& w) { w.addAttValue("v", -0.001, -1.0, -0.5); }, "0,-255,-127"},
      {"beyond any integer type", [](HepRepXMLWriter& w) { w.addAttValue("v", std::ldexp(1.0, 62), 0.0, 0.0); },
       "1175979934698983915520,0,0"},
      {"not finite",
       [](HepRepXMLWriter& w) {
         w.addAttValue("v", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity());
       },
       "NaN,INF,-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = linesOf(written(c.call));
    ASSERT_GT(lines.size(), 4u);
    // Compares the whole line, so the indentation and the closing of the element are checked as
    // well.
    EXPECT_EQ(lines[4], std::string("    value=\"") + c.text + "\"/>");
  }
}

// Runs xmllint on the file against the schema; -1 when xmllint cannot be started.
int validate(const std::string& schema, const std::string& file) {
  std::vector<std::string> args = {"xmllint", "--noout", "--schema", schema, file};
  // The pointers refer to the strings in args, so args must be complete before this loop and
  // outlive the spawn. The null entry ends the list, as the call requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; it is then repeated, so the child's status is still
  // collected.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A status of 127 is how a spawn can report that the program could not be executed. A child
  // killed by a signal has no exit status and is treated the same way.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return WEXITSTATUS(status);
}

TEST_F(HepRepXMLWriterTest, WrittenDocumentsValidateAgainstTheSchema) {
  const std::string schema = EV_HEPREP_SCHEMA;
  if (!fs::exists(schema)) GTEST_SKIP() << "HepRep schema not found at " << schema;
  // Mixes the cases the schema has to accept: attributes on a type, an instance and a point, an
  // empty instance, non-finite coordinates, and a jump from depth 1 to 4 that brings in fillers.
  std::string text = written([](HepRepXMLWriter& w) {
    w.addType("TOFPoints", 0);
    w.addAttDef("Time", "Time of flight", "Physics", "ns");
    w.addAttValue("DrawAs", "Point");
    w.addAttValue("Visibility", true);
    w.addAttValue("Color", 0.0, 1.0, 1.0);
    w.addType("TOF1", 1);
    w.addInstance();
    w.addAttValue("PointSize", 3);
    w.addPrimitive();
    w.addPoint(1, -2.5, 1234567);
    w.addAttValue("Time", 0.00001);
    w.addPoint(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity());
    w.addType("TKUTrackPoint", 1);
    w.addInstance();
    w.addInstance();
    w.addType("Deep", 4);
    w.addInstance();
    w.addPrimitive();
    w.addPoint(5673390.0, 0, 0.0001);
  });
  const std::string schemaInstance =
      " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\" xsi:schemaLocation=\"HepRep.xsd\"";
  // The root's own schema reference is cut out before validation; the schema comes from xmllint's
  // option instead. The assertion stops the test if the header changes, since erasing at a
  // position not found would throw.
  const std::size_t at = text.find(schemaInstance);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, schemaInstance.size());
  // The second case below replaces these eight characters, so the text has to be there.
  ASSERT_NE(text.find(" x=\"NaN\""), std::string::npos);

  struct Case {
    const char* name;
    std::string document;
    bool valid;
  } const cases[] = {
      {"as written", text, true},
      // Shows the validator would catch the C library's spelling.
      {"with nan spelled as printf does", std::string(text).replace(text.find(" x=\"NaN\""), 8, " x=\"nan\""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("document.heprep");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // xmllint reads it.
    std::ofstream(file, std::ios::binary) << c.document;
    // A negative result means that xmllint did not run, which skips the test; a positive one
    // counts as a rejected document.
    const int status = validate(schema, file);
    if (status < 0) GTEST_SKIP() << "xmllint could not be started";
    EXPECT_EQ(status == 0, c.valid) << "xmllint status " << status;
  }
}

}  // namespace
