// Exporters that share a working folder take turns with its data file: the
// lock itself, then whole exports from two processes and from two threads.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "event-viewer/EVHepRepExporter.hh"
#include "event-viewer/FolderLock.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

constexpr int kEventsPerExporter = 150;

void ExportEvents(int run) {
  for (int i = 0; i < kEventsPerExporter; ++i) EVHepRepExporter(GoldenEvent(run, i)).Export(0);
}

class WorkingFolderLockTest : public ExportFixture {
 protected:
  // Every file that the exporters of the given runs wrote into dest is the golden file.
  void ExpectEveryFileComplete(const std::string& dest, const std::vector<int>& runs) {
    const std::string golden = ReadFile(TestDataFolder() + "/full_event.heprep");
    int broken = 0;
    for (int run : runs) {
      for (int i = 0; i < kEventsPerExporter; ++i) {
        const std::string name = "DROVEvent_" + std::to_string(run) + "_40_" + std::to_string(i) + ".heprep";
        if (ReadFile(dest + "/" + name) != golden) ++broken;
      }
    }
    EXPECT_EQ(broken, 0) << "of " << runs.size() * kEventsPerExporter << " files";
    EXPECT_FALSE(FileExists(Path("data.heprep")));
  }
};

TEST_F(WorkingFolderLockTest, SecondLockWaitsForTheFirst) {
  FolderLock first(".");
  ASSERT_TRUE(first.held());
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    FolderLock second(".");
    taken = second.held();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(taken) << "the second lock was taken while the first was held";
  first.Release();
  waiter.join();
  EXPECT_TRUE(taken);
  // The lock is on the folder itself: nothing was created in it.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(WorkingFolderLockTest, FolderThatCannotBeOpenedNeitherWaitsNorSpeaks) {
  FolderLock holder(".");
  ASSERT_TRUE(holder.held());
  // No descriptor left for the folder: the lock cannot be taken, and must not wait for holder.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  bool held = true;
  const Captured captured = Capture([&] {
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    FolderLock blocked(".");
    held = blocked.held();
    setrlimit(RLIMIT_NOFILE, &saved);
  });
  EXPECT_FALSE(held);
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");
}

TEST_F(WorkingFolderLockTest, TwoProcessesExportingInOneFolderWriteCompleteFiles) {
  UseTestGeometry();
  std::vector<pid_t> children;
  for (int run : {1, 2}) {
    const std::string dest = Path("out-" + std::to_string(run));
    std::filesystem::create_directory(dest);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("EV_DEST_DIR", dest.c_str(), 1);
      ExportEvents(run);
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectEveryFileComplete(Path("out-1"), {1});
  ExpectEveryFileComplete(Path("out-2"), {2});
}

TEST_F(WorkingFolderLockTest, TwoThreadsExportingInOneFolderWriteCompleteFiles) {
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", folder);
  std::thread first(ExportEvents, 1);
  std::thread second(ExportEvents, 2);
  first.join();
  second.join();
  ExpectEveryFileComplete(folder, {1, 2});
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
