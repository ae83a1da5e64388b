// gzip copies: byte-identical after decompression, by zlib and by Python's
// gzip; written in one step; refused cleanly.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "event-forms/FormError.hh"
#include "event-forms/GzipCopy.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ReadFile;
using formstest::WriteFile;
using testsupport::TemporaryFolder;

// The whole decompressed content, or a text in angle brackets that no expected content equals.
// gzread passes a file without a gzip header through unchanged, so it is the Python check that
// proves the format.
std::string Gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return "<cannot open " + path + ">";
  std::string content;
  char buffer[1 << 16];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(got));
  // gzread gives 0 at the end of the data and -1 on an error, so the loop stops for both and they
  // are told apart here.
  const bool complete = got == 0 && gzeof(file);
  gzclose(file);
  return complete ? content : "<corrupt " + path + ">";
}

// Python's gzip reading every copy given after it, each followed by its plain file; fails naming those that differ.
std::vector<std::string> PythonGzipCheck() {
  // With -c, sys.argv[0] is the option itself and the pairs start at index 1. Given a.gz a b.gz b,
  // the two slices are [a.gz, b.gz] and [a, b], which zip puts back together. The caller must
  // therefore append the copy first and its plain file second.
  return {"python3", "-c",
          "import gzip, sys\n"
          "args = sys.argv[1:]\n"
          "bad = [g for g, p in zip(args[::2], args[1::2])\n"
          "       if gzip.open(g).read() != open(p, 'rb').read()]\n"
          "print(bad)\n"
          "sys.exit(1 if bad else 0)\n"};
}

// Exporting is done once for the suite, and its tests share the result. They only read the
// exported files and write their copies into temporary folders of their own, so they do not depend
// on the order they run in.
class GzipCopyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = new testsupport::ExportSandbox();
    std::vector<std::string> documents = formstest::BundledSample();
    // Added last, so that events->back() is the helix-rich event with the farthest reference z,
    // the one that reaches the sample cap.
    documents.push_back(formstest::HelixRichSpill());
    events = new std::vector<formstest::ExportedEvent>(formstest::ExportEvents(documents, *sandbox));
  }
  static void TearDownTestSuite() {
    delete events;
    delete sandbox;
  }

  static testsupport::ExportSandbox* sandbox;
  static std::vector<formstest::ExportedEvent>* events;
};

// Plain pointers, so that nothing is exported before SetUpTestSuite runs.
testsupport::ExportSandbox* GzipCopyTest::sandbox = nullptr;
std::vector<formstest::ExportedEvent>* GzipCopyTest::events = nullptr;

TEST_F(GzipCopyTest, EveryEventDecompressesToItsPlainFile) {
  const TemporaryFolder folder;
  ASSERT_EQ(events->size(), 55u) << "50 events of the sample and 5 helix-rich ones";
  std::vector<std::string> pairs = PythonGzipCheck();
  for (const formstest::ExportedEvent& event : *events) {
    SCOPED_TRACE(event.name);
    const std::string target = folder / (event.name + ".gz");
    WriteGzipCopy(event.path, target);
    EXPECT_EQ(Gunzip(target), ReadFile(event.path));
    pairs.push_back(target);
    pairs.push_back(event.path);
  }
  std::string output;
  EXPECT_EQ(formstest::Run(pairs, &output), 0) << "Python's gzip disagrees: " << output;
}

TEST_F(GzipCopyTest, LevelsFromOneToNine) {
  const TemporaryFolder folder;
  const formstest::ExportedEvent& event = events->back();
  for (int level : {1, 9}) {
    SCOPED_TRACE(level);
    WriteGzipCopy(event.path, folder / "event.gz", level);
    EXPECT_EQ(Gunzip(folder / "event.gz"), ReadFile(event.path));
  }
  // The values just outside the range on both sides, and -1, which zlib itself takes to mean its
  // default level. The folder listing below shows that a refused level leaves no bad.gz behind.
  for (int level : {0, 10, -1}) {
    SCOPED_TRACE(level);
    EXPECT_THROW(WriteGzipCopy(event.path, folder / "bad.gz", level), FormError);
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"event.gz"});
}

TEST_F(GzipCopyTest, EmptySourceGivesAnEmptyStream) {
  const TemporaryFolder folder;
  WriteFile(folder / "empty", "");
  WriteGzipCopy(folder / "empty", folder / "empty.gz");
  EXPECT_EQ(Gunzip(folder / "empty.gz"), "");
}

TEST_F(GzipCopyTest, FailuresLeaveTheTargetAsItWas) {
  const TemporaryFolder folder;
  const std::string target = folder / "event.heprep.gz";
  // Not gzip data, so the text is easily told from anything WriteGzipCopy would have written.
  WriteFile(target, "earlier copy");
  struct Case {
    const char* name;
    std::string source;
    const char* reason;
  } const cases[] = {
      {"missing source", folder / "missing.heprep", "No such file or directory"},
      {"source is a folder", folder.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteGzipCopy(c.source, target);
      ADD_FAILURE() << "no error";
    } catch (const FormError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(target), "earlier copy");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"event.heprep.gz"}) << "no temporary file is left";
  }
  // Here the source is good and the target's folder is what is missing.
  EXPECT_THROW(WriteGzipCopy(events->front().path, folder / "missing-folder/event.gz"), FormError);
}

// The bytes every event file begins with: the detector geometry, and what follows it alike in every event.
std::string CommonStart(const std::vector<formstest::ExportedEvent>& events) {
  // Starts from the whole first file and shrinks to what each further file shares with it: abcd
  // against abxd leaves ab. The list must not be empty, because front() is read first.
  std::string common = ReadFile(events.front().path);
  for (const formstest::ExportedEvent& event : events) {
    const std::string text = ReadFile(event.path);
    std::size_t same = 0;
    while (same < common.size() && same < text.size() && common[same] == text[same]) ++same;
    common.resize(same);
  }
  return common;
}

std::size_t ZlibDefaultSize(const std::string& data) {
  // compressBound gives the worst case, so the buffer cannot prove too small. The same variable
  // tells compress2 the room it has and comes back as the length written.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::unique_ptr<Bytef[]> out(new Bytef[size]);
  EXPECT_EQ(compress2(out.get(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                      Z_DEFAULT_COMPRESSION),
            Z_OK);
  return size;
}

// The length of a gzip header without optional fields such as a file name; the deflated data
// follows directly after it.
constexpr std::size_t kGzipHeader = 10;

TEST_F(GzipCopyTest, AStartDeflatedOnceStandsForThoseBytes) {
  const TemporaryFolder folder;
  const std::string common = CommonStart(*events);
  ASSERT_GT(common.size(), 10000u) << "every event begins with the geometry";
  const std::string first = ReadFile(events->front().path);
  struct Case {
    const char* name;
    std::string prefix;
  } const cases[] = {
      {"the geometry every file begins with", common},
      {"a text no file begins with", "<?xml version=\"1.1\" ?>\n"},
      {"the whole of the first file", first},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deflated once per case and then lent by pointer to each copy, so it has to outlive the inner
    // loop.
    const DeflatedPrefix prefix(c.prefix);
    for (const formstest::ExportedEvent& event : *events) {
      SCOPED_TRACE(event.name);
      const std::string target = folder / (event.name + ".gz");
      WriteGzipCopy(event.path, target, kDefaultGzipLevel, &prefix);
      const std::string plain = ReadFile(event.path);
      ASSERT_EQ(Gunzip(target), plain);
      // compare stops at the end of the file, so a file shorter than the prefix counts as not
      // beginning with it. The empty prefix matches every file.
      const bool begins = plain.compare(0, c.prefix.size(), c.prefix) == 0;
      // Looks for the prepared blocks right behind the header. Finding them in a file that does
      // not begin with the prefix is as much a failure as missing them in one that does.
      EXPECT_EQ(ReadFile(target).compare(kGzipHeader, prefix.blocks().size(), prefix.blocks()) == 0, begins)
          << "the blocks stand for the start exactly when the file begins with it";
    }
  }
}

TEST_F(GzipCopyTest, WithTheGeometryDeflatedOnceNoLargerThanZlibsDefault) {
  const TemporaryFolder folder;
  const DeflatedPrefix geometry(CommonStart(*events));
  std::size_t copies = 0;
  std::size_t zlib = 0;
  std::vector<std::string> pairs = PythonGzipCheck();
  for (const formstest::ExportedEvent& event : *events) {
    const std::string target = folder / (event.name + ".gz");
    WriteGzipCopy(event.path, target, kDefaultGzipLevel, &geometry);
    copies += ReadFile(target).size();
    zlib += ZlibDefaultSize(ReadFile(event.path));
    pairs.push_back(target);
    pairs.push_back(event.path);
  }
  // The totals are compared, so a single copy may be larger than its counterpart. The zlib format
  // wraps its data in 6 bytes and gzip in 18, so the copies must also make up 12 bytes an event,
  // 660 over the 55.
  EXPECT_LE(copies, zlib);
  std::string output;
  EXPECT_EQ(formstest::Run(pairs, &output), 0) << "Python's gzip disagrees: " << output;
}

TEST_F(GzipCopyTest, ReplacesAnEarlierCopy) {
  const TemporaryFolder folder;
  const std::string target = folder / "event.heprep.gz";
  WriteFile(target, "earlier copy");
  WriteGzipCopy(events->front().path, target);
  // Had the earlier text stayed, gzread would have returned it as it is, and the comparison would
  // fail.
  EXPECT_EQ(Gunzip(target), ReadFile(events->front().path));
}

}  // namespace
}  // namespace EventForms
