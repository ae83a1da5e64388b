// Faults of the file system and of the configuration met while a spill is
// exported: the job survives, says what went wrong, and every output file left
// behind is complete.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/ChildRun.hh"
#include "tests/reliability/FaultSetup.hh"

namespace fs = std::filesystem;

namespace reliability {
namespace {

// The search resumes one character after each match, so overlapping matches count too. The tests
// use it to require one message per failed event, not merely that a message appeared.
int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The document has two events, and each tries and fails to open its own output, so two errors are
// expected. The child still has to exit with 0: a folder that cannot be used costs the files, not
// the job. The "not writable" case needs the unprivileged child since root is not held back by
// permission bits, while /proc takes no new files even from root.
TEST(ExportFaultTest, OutputFolderThatCannotTakeFiles) {
  struct Case {
    const char* name;
    std::function<std::string(FaultSandbox&)> dest;  // prepares the folder, gives EV_DEST_DIR
    bool unprivileged;
  } const cases[] = {
      {"missing", [](FaultSandbox& s) { return s.Path("no/such/folder"); }, false},
      {"a plain file", [](FaultSandbox& s) { return s.Write("plain", "not a folder\n"); }, false},
      {"under /proc", [](FaultSandbox&) { return std::string("/proc"); }, false},
      {"not writable",
       [](FaultSandbox& s) {
         chmod(s.OutputFolder().c_str(), 0555);
         return s.OutputFolder();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    // The child sees the environment as it is at the fork, so the variable has to be set before
    // RunChild. The same order holds in the other tests here.
    setenv("EV_DEST_DIR", c.dest(sandbox).c_str(), 1);
    const ChildResult run = RunChild([] { ExportSpill(SpillDocument({1, 1})); }, 0, c.unprivileged);
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    EXPECT_EQ(Count(run.err, "ERROR: Could not open temporary file needed for output to heprep!\n"), 2) << run.err;
    EXPECT_TRUE(sandbox.OutputFiles().empty());
    EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
  }
}

// The data file cannot be made, or an old one cannot be replaced: no event
// file is made from what is not this event's data.
TEST(ExportFaultTest, WorkingFolderNotWritable) {
  struct Case {
    const char* name;
    bool staleDataFile;
  } const cases[] = {{"no data file", false}, {"a stale data file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    if (c.staleDataFile) {
      // A complete data file of some other export, which must not be merged.
      sandbox.Write("data.heprep", "<?xml version=\"1.0\" ?>\n<heprep:heprep\n  >\n  <stale/>\n</heprep:heprep>\n");
      // A read-only folder stops files from being created or removed, but not an existing file
      // from being overwritten. The old data file therefore needs its own read-only mode for the
      // replacement to fail.
      chmod(sandbox.Path("data.heprep").c_str(), 0444);
    }
    // Comes after the stale file has been written, as the folder takes no new files from here on.
    chmod(sandbox.Folder().c_str(), 0555);
    const ChildResult run = RunChild([] { ExportSpill(SpillDocument({1, 1})); }, 0, true);
    // Opened again before the sandbox goes out of scope, because files in a read-only folder
    // cannot be deleted by an ordinary user.
    chmod(sandbox.Folder().c_str(), 0777);
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    // The writer reports on stdout and the exporter on stderr, once per event each, so both
    // streams are counted. The stale file ends like a complete one, so its ending alone must not
    // let it pass as this event's data.
    EXPECT_EQ(Count(run.out, "HepRepXMLWriter:open Unable to write to file data.heprep\n"), 2) << run.out;
    EXPECT_EQ(Count(run.err,
                    "ERROR: Could not complete data file data.heprep needed for output to heprep! "
                    "Not writing output heprep file "),
              2)
        << run.err;
    EXPECT_TRUE(sandbox.OutputFiles().empty());
  }
}

// The geometry goes into each output file, so without it no event file may remain; with three
// events the message has to come three times. The folder case has a message of its own because
// Linux lets a folder be opened for reading and fails only at the read, with "Is a directory".
TEST(ExportFaultTest, GeometryFileThatCannotBeRead) {
  struct Case {
    const char* name;
    std::function<std::string(FaultSandbox&)> geometry;  // gives EV_DETGEOM_FILE
    bool unprivileged;
    const char* message;
  } const cases[] = {
      {"missing", [](FaultSandbox& s) { return s.Path("missing.heprep"); }, false,
       "ERROR: Could not open geometry file needed for output to heprep!\n"},
      {"empty path", [](FaultSandbox&) { return std::string(); }, false,
       "ERROR: Could not open geometry file needed for output to heprep!\n"},
      {"a folder",
       [](FaultSandbox& s) {
         fs::create_directory(s.Path("geometry"));
         return s.Path("geometry");
       },
       false, "ERROR: Could not read geometry file needed for output to heprep: Is a directory! Output file "},
      {"unreadable",
       [](FaultSandbox& s) {
         const std::string file = s.Write("geometry.heprep", "<?xml version=\"1.0\" ?>\n");
         // Mode 0 takes away all access, but root could still read the file, so this case runs in
         // the unprivileged child.
         chmod(file.c_str(), 0);
         return file;
       },
       true, "ERROR: Could not open geometry file needed for output to heprep!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    setenv("EV_DETGEOM_FILE", c.geometry(sandbox).c_str(), 1);
    const ChildResult run = RunChild([] { ExportSpill(SpillDocument({1, 1, 1})); }, 0, c.unprivileged);
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    EXPECT_EQ(Count(run.err, c.message), 3) << run.err;
    EXPECT_TRUE(sandbox.OutputFiles().empty());
    EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
  }
}

// A module tree that cannot be read gives way to the bundled one, and every event is written.
TEST(ExportFaultTest, ModuleTreeThatCannotBeReadFallsBack) {
  // Each case makes the tree under EV_GEOM_HOME unusable in another way while the bundled tree
  // stays within reach.
  struct Case {
    const char* name;
    std::function<std::string(FaultSandbox&)> home;  // gives EV_GEOM_HOME
    bool unprivileged;
  } const cases[] = {
      {"missing",
       [](FaultSandbox& s) {
         fs::create_directory(s.Path("tree"));
         return s.Path("tree");
       },
       false},
      {"folder that does not exist", [](FaultSandbox& s) { return s.Path("no/such/tree"); }, false},
      {"a folder in place of the file",
       [](FaultSandbox& s) {
         // create_directories makes the last part of the path a folder too, so a folder stands
         // under the very name of the expected file.
         fs::create_directories(s.Path("tree/ParentGeometryFile.dat"));
         return s.Path("tree");
       },
       false},
      {"unreadable",
       [](FaultSandbox& s) {
         fs::create_directory(s.Path("tree"));
         // The copy is a good module tree, so its permissions are the only thing that can make the
         // reading fail.
         fs::copy_file(FaultSandbox::Bundled("ParentGeometryFile.dat"), s.Path("tree/ParentGeometryFile.dat"));
         chmod(s.Path("tree/ParentGeometryFile.dat").c_str(), 0);
         return s.Path("tree");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    setenv("EV_GEOM_HOME", c.home(sandbox).c_str(), 1);
    const ChildResult run = RunChild([] { ExportSpill(SpillDocument({1, 1})); }, 0, c.unprivileged);
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    // Two events give two messages: the failed reading is met again for the second event, and the
    // fallback has to work each time.
    EXPECT_EQ(Count(run.err, "Caught exception while building DrovModules\n"), 2) << run.err;
    EXPECT_EQ(Count(run.err, "cannot read module-tree file "), 2) << run.err;
    ASSERT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{OutputName(0), OutputName(1)}));
    for (const std::string& name : sandbox.OutputFiles()) EXPECT_TRUE(IsCompleteOutput(sandbox.Read("out/" + name)));
  }
}

// With no module tree anywhere the export fails with the framework's error,
// naming the file, and the job goes on to its caller.
TEST(ExportFaultTest, NoModuleTreeAnywhereIsAnErrorToTheCaller) {
  // EV_GEOM_HOME is the first place looked in and VANT_ROOT_DIR leads to the fallback; both have
  // to fail for the error to reach the caller.
  struct Case {
    const char* name;
    bool unset;  // both variables unset rather than pointing nowhere
  } const cases[] = {{"pointing nowhere", false}, {"unset", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    if (c.unset) {
      unsetenv("EV_GEOM_HOME");
      unsetenv("VANT_ROOT_DIR");
    } else {
      setenv("EV_GEOM_HOME", sandbox.Path("nowhere").c_str(), 1);
      setenv("VANT_ROOT_DIR", sandbox.Path("nowhere/either").c_str(), 1);
    }
    const ChildResult run = RunChild([] { ExportSpill(SpillDocument({1, 1})); });
    // RunChild ends the child with 3 when the body throws and puts "thrown: " before the
    // exception's text. The pair shows that an exception came out of the export, not a crash or a
    // plain exit.
    EXPECT_EQ(run.describe(), "exit 3") << run.err;
    EXPECT_NE(run.err.find("Caught exception while building DrovModules\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("thrown: cannot read module-tree file "), std::string::npos) << run.err;
    // With the variables unset there is no known path to look for. Otherwise the text has to name
    // the folder given as VANT_ROOT_DIR, which shows that the fallback was tried as well.
    if (!c.unset) {
      EXPECT_NE(run.err.find(sandbox.Path("nowhere/either")), std::string::npos) << run.err;
    }
    EXPECT_TRUE(sandbox.OutputFiles().empty());
  }
}

// A file-size limit stands for a disk that fills up while an event is
// written: that event leaves no file, the events around it are complete.
TEST(ExportFaultTest, DiskFillingUpLeavesOnlyCompleteFiles) {
  // One large event between two small ones: only the middle one should hit the limit, and the last
  // one shows that the export recovers after it.
  const std::vector<int> points = {1, 4000, 1};
  std::vector<std::string> expected;
  uintmax_t smallSize = 0, bigSize = 0;
  {
    // This run has no limit and supplies the exact bytes to compare with. Its sandbox ends with
    // the block, before the cases set up theirs, so the contents are kept in expected.
    FaultSandbox reference;
    ASSERT_TRUE(RunChild([&] { ExportSpill(SpillDocument(points)); }).exitedCleanly());
    ASSERT_EQ(reference.OutputFiles().size(), 3u);
    for (int i = 0; i < 3; ++i) expected.push_back(reference.Read("out/" + OutputName(i)));
    smallSize = expected[0].size();
    bigSize = expected[1].size();
  }
  const uintmax_t geometrySize = fs::file_size(FaultSandbox::Bundled("DetectorGeometry.heprep"));
  // Makes sure both limits separate the events as intended. Say the geometry takes 100 bytes, a
  // small output 120 and the big one 1000: then 1000 > 340 holds and the limits are 240 and 950.
  // The small files fit under both. The big event's data, about 900 bytes, breaks the first limit
  // but fits the second, where its output of 1000 bytes then fails.
  ASSERT_GT(bigSize, 2 * smallSize + geometrySize);
  struct Case {
    const char* name;
    rlim_t limit;
    const char* message;
  } const cases[] = {
      {"while the data file is written", 2 * smallSize,
       "ERROR: Could not complete data file data.heprep needed for output to heprep! Not writing output heprep "
       "file "},
      // The data file fits, the output file (geometry in front) does not.
      {"while the output file is written", bigSize - geometrySize / 2,
       ": File too large! The file is incomplete and was removed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    const ChildResult run = RunChild([&] { ExportSpill(SpillDocument(points)); }, c.limit);
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    // Exactly one message, as only the middle event may fail.
    EXPECT_EQ(Count(run.err, c.message), 1) << run.err;
    ASSERT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{OutputName(0), OutputName(2)}));
    // Compared byte for byte with the run without a limit, so leftovers of the failed event inside
    // the last file would be noticed.
    EXPECT_EQ(sandbox.Read("out/" + OutputName(0)), expected[0]);
    EXPECT_EQ(sandbox.Read("out/" + OutputName(2)), expected[2]);
    EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
  }
}

// Every number of the events not finite, or at the edge of a double.
TEST(ExportFaultTest, NumbersThatAreNotFinite) {
  struct Case {
    const char* number;
    // The last number appears with six significant digits, the default precision of a C++ stream,
    // so 1.7976931348623157e308 becomes 1.79769e+308.
    const char* written;  // how a point coordinate shows in the file
  } const cases[] = {
      {"NaN", "x=\"NaN\""},
      {"Infinity", "x=\"INF\""},
      {"-Infinity", "x=\"-INF\""},
      {"1.7976931348623157e308", "x=\"1.79769e+308\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    FaultSandbox sandbox;
    // The second argument puts the number under test into the events, which have two points and
    // one. Both files have to be complete and show it in a coordinate.
    const std::string document = SpillDocument({2, 1}, c.number);
    const ChildResult run = RunChild([&] { ExportSpill(document); });
    EXPECT_TRUE(run.exitedCleanly()) << run.describe() << "\n" << run.err;
    ASSERT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{OutputName(0), OutputName(1)}));
    for (const std::string& name : sandbox.OutputFiles()) {
      const std::string content = sandbox.Read("out/" + name);
      EXPECT_TRUE(IsCompleteOutput(content));
      EXPECT_NE(content.find(c.written), std::string::npos);
    }
  }
}

// Nesting past the parser's limit is refused with the framework's error, not a stack overflow.
TEST(ExportFaultTest, DeeplyNestedDocumentIsRefused) {
  // Both documents are well formed, with as many closing as opening brackets, so the depth is the
  // only ground for refusing them.
  const int depth = 200000;
  struct Case {
    const char* name;
    std::string document;
  } const cases[] = {
      {"arrays", std::string(depth, '[') + std::string(depth, ']')},
      {"objects in an event", "{\"daq_event_type\":\"physics_event\",\"recon_events\":[" +
                                  [&] {
                                    // For a depth of 2 this gives {"a":{"a":1}}. The nesting sits
                                    // inside the event list of an otherwise ordinary physics
                                    // spill.
                                    std::string s;
                                    for (int i = 0; i < depth; ++i) s += "{\"a\":";
                                    return s + "1" + std::string(depth, '}');
                                  }() +
                                  "]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    const ChildResult run = RunChild([&] { ExportSpill(c.document); });
    // A stack overflow would kill the child and describe() would give "signal 11"; exit 3 shows
    // that an exception was thrown instead. The location in the text ties it to the parsing,
    // before a file could be written.
    EXPECT_EQ(run.describe(), "exit 3") << run.err;
    EXPECT_NE(run.err.find("thrown: "), std::string::npos);
    EXPECT_NE(run.err.find("JsonWrapper::StringToJson"), std::string::npos) << run.err;
    EXPECT_TRUE(sandbox.OutputFiles().empty());
  }
}

}  // namespace
}  // namespace reliability
