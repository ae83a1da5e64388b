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

#include "EVHepRepExporter.hh"
#include "ExportFixture.hh"
#include "WorkingFolderLock.hh"

namespace EventViewer {
namespace testing {
namespace {

using VANT::ThreeVector;

constexpr int kEventsPerExporter = 150;

// An event of every kind of record, whose file is the golden full_event.heprep
// whatever its numbers (the numbers only name the file).
EVEvent FullEvent(int run, int eventNumber) {
  EVEvent event = EmptyEvent(run, 40, eventNumber);
  event.tofPoints = {ThreeVector(1, 2, 5000), ThreeVector(-3.5, 4.25, 12500), ThreeVector(10, -20, 21000)};
  event.tkuTrackPointPositions[0] = ThreeVector(1, 2, 13908);
  event.tkuTrackPointMomenta[0] = ThreeVector(0.5, -0.25, 200);
  event.tkuTrackPointPositions[2] = ThreeVector(1.5, 2.5, 14508.5);
  event.tkuTrackPointMomenta[2] = ThreeVector(0.4, -0.2, 199.5);
  event.tkuTrackPointMomenta[3] = ThreeVector(0.3, 0.1, 198);
  event.tkdTrackPointPositions[1] = ThreeVector(-4, 6, 19104.75);
  event.tkdTrackPointMomenta[1] = ThreeVector(-0.125, 0.75, 180);
  event.tkuSpacePoints = {ThreeVector(1, 2, 13908), ThreeVector(3, 4, 14208.25)};
  event.tkuClusterInfo[0] = {{-0.5, -1.25}, {-13908, -14208.25}};
  event.tkuClusterInfo[1] = {{-2}, {-13908.5}};
  event.tkdSpacePoints = {ThreeVector(7, 8, 18804), ThreeVector(9, -10, 19104.75)};
  event.tkdClusterInfo[0] = {{3.5}, {18804}};
  event.tkdClusterInfo[2] = {{4.75, 5}, {18804.5, 19104.75}};
  event.tkuStraightTrack = {ThreeVector(1, 2, 13908), ThreeVector(3.25, 1.75, 15109)};
  event.tkdStraightTrack = {ThreeVector(-1, 0.5, 18804), ThreeVector(-2.5, 1, 20005)};
  event.tkuHelicalTrack = {10, -5, 80, 0.2, 0.5, 0, 0, 290};
  event.tkdHelicalTrack = {20, 15, 50, -0.1, 1.0, 0, 0, 285};
  return event;
}

void ExportEvents(int run) {
  for (int i = 0; i < kEventsPerExporter; ++i) EVHepRepExporter(FullEvent(run, i)).Export(0);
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
  WorkingFolderLock first;
  ASSERT_TRUE(first.held());
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    WorkingFolderLock second;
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
  WorkingFolderLock holder;
  ASSERT_TRUE(holder.held());
  // No descriptor left for the folder: the lock cannot be taken, and must not wait for holder.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  bool held = true;
  const Captured captured = Capture([&] {
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    WorkingFolderLock blocked;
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
