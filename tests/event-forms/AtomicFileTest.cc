// A file replaced in one step: the target is the old file or the complete new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "event-forms/AtomicFile.hh"
#include "event-forms/FormError.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ReadFile;
using formstest::WriteFile;
using testsupport::TemporaryFolder;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Drops the file type bits, so results compare directly with values such as 0640.
  return info.st_mode & 07777;
}

TEST(AtomicFileTest, TargetChangesOnlyAtCommit) {
  const TemporaryFolder folder;
  const std::string target = folder / "run.json";
  WriteFile(target, "old");
  // 0640 differs from the 0644 a new file usually gets under umask 022, so the mode check below
  // can tell a kept mode from a default one.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  {
    AtomicFile file(target);
    file.Write("new ");
    file.Write("content");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(folder.Files().size(), 2u) << "the temporary file lies beside the target";
    file.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_EQ(ModeOf(target), 0640u) << "the replaced file's mode is kept";
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"run.json"});
}

TEST(AtomicFileTest, NotCommittedLeavesNoTrace) {
  const TemporaryFolder folder;
  const std::string target = folder / "run.json";
  WriteFile(target, "old");
  { AtomicFile(target).Write("half"); }
  // The unnamed AtomicFile was destroyed at the end of its statement without Commit(), which must
  // discard what it wrote.
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"run.json"});
  { AtomicFile unused(folder / "new.json"); }
  // Opening a new target without writing or committing must not create it either.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"run.json"});
}

TEST(AtomicFileTest, NewFileTakesTheUmask) {
  const TemporaryFolder folder;
  // Clearing the bits of 027 from 0666 gives the 0640 expected below.
  const mode_t previous = umask(027);
  {
    AtomicFile file(folder / "new.json");
    file.Commit();
  }
  // The umask belongs to the whole process, so it is put back for the tests that follow.
  umask(previous);
  EXPECT_EQ(ModeOf(folder / "new.json"), 0640u);
}

TEST(AtomicFileTest, MissingFolderIsAFormError) {
  const TemporaryFolder folder;
  try {
    AtomicFile file(folder / "no-such-folder/run.json");
    FAIL() << "no error";
  } catch (const FormError& error) {
    // The message must give both the path and the system's reason.
    EXPECT_NE(std::string(error.what()).find("no-such-folder/run.json"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace EventForms
