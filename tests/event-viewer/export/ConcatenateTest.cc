// The geometry merge: which lines go through, byte for byte, and the failures
// that must not pass for success.
#include <filesystem>

#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

// The writer's three header lines, then an event of one type.
const std::string kData =
    "<?xml version=\"1.0\" ?>\n"
    "<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\"\n"
    "  xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\" xsi:schemaLocation=\"HepRep.xsd\">\n"
    "  <heprep:type version=\"null\" name=\"Event\">\n"
    "    <heprep:instance>\n"
    "    </heprep:instance>\n"
    "  </heprep:type>\n"
    "</heprep:heprep>\n";
// kData without its first three lines, which is the part the merge takes from a data file.
const std::string kDataBody =
    "  <heprep:type version=\"null\" name=\"Event\">\n"
    "    <heprep:instance>\n"
    "    </heprep:instance>\n"
    "  </heprep:type>\n"
    "</heprep:heprep>\n";
// Leaves the root element open, so each case adds the geometry's closing tags itself, or none.
const std::string kGeometryHead =
    "<?xml version=\"1.0\" ?>\n"
    "<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\">\n";
const std::string kGeometryType = "  <heprep:type version=\"null\" name=\"Detector\">\n  </heprep:type>\n";

class ConcatenateTest : public ExportFixture {
 protected:
  // Runs one merge with both output streams captured and expects stdout to stay empty. The caller
  // judges the result; err, when given, receives what went to stderr.
  bool Merge(std::string geometry, std::string data, std::string output, std::string* err = nullptr) {
    EVHepRepExporter exporter(EmptyEvent(1, 2, 3));
    bool result = false;
    const Captured captured = Capture([&] { result = exporter.Concatenate(geometry, data, output); });
    EXPECT_EQ(captured.out, "");
    if (err) *err = captured.err;
    return result;
  }
};

// From the geometry the merge drops each line that begins with the root's closing tag, wherever it
// stands and whatever follows the tag, but a blank in front of it saves the line. From the data it
// skips three lines whatever they hold and copies the rest, closing tag included. A last line
// without newline gets one. In the case of empty lines, the geometry's two are followed by the
// data's fourth and fifth line, an empty one and x.
TEST_F(ConcatenateTest, CopiesLines) {
  struct Case {
    const char* name;
    std::string geometry, data, output;
    bool document;  // the output is a whole HepRep document (some cases are not, by design)
  } const cases[] = {
      {"five geometry lines, ten data lines", kGeometryHead + kGeometryType + "</heprep:heprep>\n",
       "1\n2\n3\n  <heprep:type version=\"null\" name=\"A\">\n    <heprep:instance>\n"
       "      <heprep:primitive>\n      </heprep:primitive>\n    </heprep:instance>\n  </heprep:type>\n"
       "</heprep:heprep>\n",
       kGeometryHead + kGeometryType +
           "  <heprep:type version=\"null\" name=\"A\">\n    <heprep:instance>\n"
           "      <heprep:primitive>\n      </heprep:primitive>\n    </heprep:instance>\n  </heprep:type>\n"
           "</heprep:heprep>\n",
       true},
      {"closing tag anywhere, with text after it",
       kGeometryHead + "</heprep:heprep>\n" + kGeometryType + "</heprep:heprep><!-- end of geometry -->\n", kData,
       kGeometryHead + kGeometryType + kDataBody, true},
      {"closing tag with leading blanks is copied", kGeometryHead + "  </heprep:heprep>\n", kData,
       kGeometryHead + "  </heprep:heprep>\n" + kDataBody, false},
      {"carriage returns kept, closing line still dropped",
       "<?xml version=\"1.0\" ?>\r\n<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\">\r\n"
       "</heprep:heprep>\r\n",
       kData,
       "<?xml version=\"1.0\" ?>\r\n<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\">\r\n" + kDataBody,
       true},
      {"data file of three lines adds nothing", kGeometryHead + "</heprep:heprep>\n", "1\n2\n3\n", kGeometryHead,
       false},
      {"data file of two lines, no last newline", kGeometryHead, "1\n2", kGeometryHead, false},
      {"last lines without newline get one", kGeometryHead + "  <heprep:type version=\"null\" name=\"G\"/>",
       "1\n2\n3\n</heprep:heprep>", kGeometryHead + "  <heprep:type version=\"null\" name=\"G\"/>\n</heprep:heprep>\n",
       true},
      {"empty lines kept", "\n\n", "1\n2\n3\n\nx", "\n\n\nx\n", false},
      {"empty files", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One path serves all cases, so from the second on the merge must replace an output already
    // there.
    const std::string output = Path("merged.heprep");
    ASSERT_TRUE(Merge(WriteFile("geometry.heprep", c.geometry), WriteFile("data.heprep", c.data), output));
    EXPECT_EQ(ReadFile(output), c.output);
    // Outputs that form no document, such as that of two empty files, are compared as bytes alone.
    if (c.document) ExpectValidHepRep(output);
  }
}

// Lines and closing tags that straddle the merge's read buffer, so that a line's
// head is judged across two reads.
TEST_F(ConcatenateTest, LongInputsAcrossReadBuffers) {
  std::string geometry = kGeometryHead, expected = kGeometryHead;
  // Comment lengths run 1, 8, 57, 400, 2801, 19608, 37254 and on, never above 100003, so line
  // starts fall at irregular offsets until the geometry reaches 3 MiB.
  for (size_t length = 1; geometry.size() < (3u << 20); length = length * 7 % 100003 + 1) {
    const std::string comment = "<!--" + std::string(length, 'x') + "-->\n";
    // Each round adds a closing tag at column 0, which the merge drops, and one behind length % 17
    // blanks, which it keeps. Length 57 gives 6 blanks; a multiple of 17 gives none, and then the
    // second tag is dropped too, so expected adds it under a condition.
    geometry += comment + "</heprep:heprep>\n" + std::string(length % 17, ' ') + "</heprep:heprep>\n";
    expected += comment;
    if (length % 17 != 0) expected += std::string(length % 17, ' ') + "</heprep:heprep>\n";
  }
  // Just the three header lines, which the merge skips; expected therefore goes on with body
  // alone.
  std::string data = kData.substr(0, kData.find("  <heprep:type"));
  std::string body;
  for (int i = 0; body.size() < (1u << 20); ++i) body += "<!--" + std::string(i % 1000, 'y') + "-->\n";
  body += "</heprep:heprep>\n";
  const std::string output = Path("merged.heprep");
  ASSERT_TRUE(Merge(WriteFile("geometry.heprep", geometry), WriteFile("data.heprep", data + body), output));
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print texts of several MiB on a failure.
  EXPECT_TRUE(ReadFile(output) == expected + body) << "merged file differs";
}

// Each case breaks one path and leaves the other two usable, so the message shows which open
// failed. Whichever it is, the existing output and the data file must keep their bytes.
TEST_F(ConcatenateTest, OpenFailuresTouchNothing) {
  const std::string geometry = WriteFile("geometry.heprep", kGeometryHead);
  const std::string data = WriteFile("data.heprep", kData);
  const std::string existing = WriteFile("existing.heprep", "kept\n");
  struct Case {
    const char* name;
    std::string geometry, data, output;
    const char* err;
  } const cases[] = {
      {"geometry missing", Path("missing.heprep"), data, existing,
       "ERROR: Could not open geometry file needed for output to heprep!\n"},
      {"geometry path empty", "", data, existing, "ERROR: Could not open geometry file needed for output to heprep!\n"},
      {"data missing", geometry, Path("missing.heprep"), existing,
       "ERROR: Could not open data file needed for output to heprep!\n"},
      {"output folder missing", geometry, data, Path("no/such/folder/out.heprep"),
       "ERROR: Could not open temporary file needed for output to heprep!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_FALSE(Merge(c.geometry, c.data, c.output, &err));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(ReadFile(existing), "kept\n");
    EXPECT_EQ(ReadFile(data), kData);
  }
}

// A merge that cannot read or write all of it reports so instead of success.
TEST_F(ConcatenateTest, ReadAndWriteFailuresAreErrors) {
  const std::string geometry = WriteFile("geometry.heprep", kGeometryHead + kGeometryType);
  const std::string data = WriteFile("data.heprep", kData);
  // A folder can be opened like a file but not read, which takes the merge past its open checks to
  // the read errors expected below.
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    const char* name;
    std::string geometry, data, output;
    const char* errStart;
  } const cases[] = {
      {"geometry unreadable", Path("folder"), data, Path("out.heprep"), "ERROR: Could not read geometry file"},
      {"data unreadable", geometry, Path("folder"), Path("out.heprep"), "ERROR: Could not read data file"},
      {"output is the geometry file", geometry, data, geometry, "ERROR: Output heprep file "},
      {"output is the data file", geometry, data, data, "ERROR: Output heprep file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_FALSE(Merge(c.geometry, c.data, c.output, &err));
    // rfind from position 0 can match at the start alone, which makes this a prefix test; the
    // message's tail is left open.
    EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
    EXPECT_EQ(Lines(err).size(), 1u) << err;
    // Where the output names an input, writing would destroy that input, so both must still hold
    // their full text.
    EXPECT_EQ(ReadFile(geometry), kGeometryHead + kGeometryType);
    EXPECT_EQ(ReadFile(data), kData);
  }
}

// /dev/full opens normally and fails writes for lack of space, so the error appears when data
// reaches the device, perhaps as late as the final flush. A merge that checked the open alone
// would report success.
TEST_F(ConcatenateTest, FullDiskIsAnError) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  std::string err;
  EXPECT_FALSE(Merge(WriteFile("geometry.heprep", kGeometryHead), WriteFile("data.heprep", kData), "/dev/full", &err));
  EXPECT_EQ(err.rfind("ERROR: Could not write output heprep file /dev/full: ", 0), 0u) << err;
  EXPECT_EQ(Lines(err).size(), 1u) << err;
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
