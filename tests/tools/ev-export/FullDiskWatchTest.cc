// A full disk is told by the errno of the failed call (or by no room to be had),
// never by the text of a message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "ev-export/output/FullDiskWatch.hh"

namespace EvExport {
namespace {

namespace fs = std::filesystem;

class FullDiskWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "disk-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string folder;  // on a file system with room
};

TEST_F(FullDiskWatchTest, TheErrnoOfTheFailedCallSaysWhetherTheDiskIsFull) {
  struct Case {
    const char* name;
    int error;
    bool full;
    const char* cause;
  } const cases[] = {
      {"no space", ENOSPC, true, "No space left on device"},
      {"over the quota", EDQUOT, true, "Disk quota exceeded"},
      {"another failure, with room to be had", EACCES, false, ""},
      {"no errno known, with room to be had", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FullDiskWatch disk(folder);
    EXPECT_EQ(disk.Check(c.error), c.full);
    EXPECT_EQ(disk.full(), c.full);
    EXPECT_EQ(disk.error(), c.full ? c.error : 0);
    EXPECT_EQ(disk.cause(), c.cause);
  }
}

TEST_F(FullDiskWatchTest, AFullDiskStaysFullForTheRun) {
  FullDiskWatch disk(folder);
  ASSERT_TRUE(disk.Check(EDQUOT));
  disk.NextSpill();
  EXPECT_TRUE(disk.Check(0)) << "the run is to stop, whatever room a later try finds";
  EXPECT_TRUE(disk.Check(ENOSPC));
  EXPECT_EQ(disk.cause(), "Disk quota exceeded") << "the first cause found";
}

TEST_F(FullDiskWatchTest, AFolderWhereNoRoomCanBeTriedIsNoFullDisk) {
  FullDiskWatch disk(folder + "/gone");
  EXPECT_FALSE(disk.Check(EIO));
  EXPECT_FALSE(disk.full());
}

}  // namespace
}  // namespace EvExport
