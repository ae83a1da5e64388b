// The pool and the workers it starts, over real processes: this test program
// is started again as each worker (the pool starts its own executable), and
// there it plays a worker that answers as told by EV_FAKE_WORKER. A worker
// that sends what cannot be read is killed and its spill fails, saying why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ev-export/exporting/WireFormat.hh"
#include "ev-export/exporting/WorkerMessages.hh"
#include "ev-export/exporting/WorkerPool.hh"
#include "ev-export/exporting/WorkerSpawn.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EvExport {
namespace {

constexpr const char* kMode = "EV_FAKE_WORKER";

// The outcome a fake worker gives a task: what it was handed, told back.
SpillOutcome Echo(const WorkerSetup& setup, const SpillTask& task) {
  SpillOutcome outcome;
  outcome.sequence = task.sequence;
  outcome.spillNumber = setup.exporter;
  outcome.announced = true;
  outcome.error.message = setup.datacards + "|" + setup.runFolder + "|" + setup.commandLine.back();
  outcome.output = {{1, task.text}};
  return outcome;
}

constexpr const char* kNotKilled = "not killed";

// Waits for the pool to close the socket, which it does only after killing a
// worker that broke the rules: one that gets that far says so in the output folder.
int WaitToBeKilled(const FileIO::FileDescriptor& channel, const WorkerSetup& setup) {
  std::string bytes;
  while (ReceiveFrame(channel, bytes)) {
  }
  std::ofstream(setup.runFolder.substr(0, setup.runFolder.rfind('/')) + "/" + kNotKilled) << getpid() << '\n';
  return 12;
}

// A worker as EV_FAKE_WORKER says: answers, ends after it starts a spill, or
// sends a message that breaks the rules and waits to be killed.
int FakeWorker() {
  const FileIO::FileDescriptor channel(kWorkerChannel);
  const std::string mode = std::getenv(kMode) ? std::getenv(kMode) : "";
  std::string bytes;
  WorkerSetup setup;
  if (!ReceiveFrame(channel, bytes) || !ReadMessage(bytes, setup).empty()) return 10;
  SpillTask task;
  while (ReceiveFrame(channel, bytes) && ReadMessage(bytes, task).empty()) {
    std::string frames;
    const SpillOutcome outcome = Echo(setup, task);
    if (mode == "starts another spill") {
      AppendMessage(frames, SpillStarted{task.sequence + 100});
    } else {
      AppendMessage(frames, SpillStarted{task.sequence});
    }
    if (mode == "answers") {
      AppendMessage(frames, outcome);
    } else if (mode == "answers for another spill") {
      SpillOutcome other = outcome;
      other.sequence += 100;
      AppendMessage(frames, other);
    } else if (mode == "sends a flag of 2") {
      std::string frame;
      AppendMessage(frame, outcome);
      const std::int64_t two = 2;
      std::memcpy(&frame[8 * 5], &two, sizeof two);  // past the length, the kind and three numbers: announced
      frames += frame;
    }
    if (!SendFrames(channel, frames)) return 11;
    if (mode == "ends") return 3;
    if (mode != "answers") return WaitToBeKilled(channel, setup);
  }
  return 0;
}

struct FakeRun {
  explicit FakeRun(const char* mode) {
    setenv(kMode, mode, 1);
    options.commandLine = {"--jobs", "2", "spills.jsonl"};
  }
  ~FakeRun() { unsetenv(kMode); }

  testsupport::TemporaryFolder dest{"worker-pool"};
  RunFolder folder{dest.path()};
  ExportOptions options;
};

TEST(WorkerPool, WorkersGetTheirSetupAndAnswerInTurn) {
  FakeRun run("answers");
  WorkerPool pool(2, run.options, "{\"EVOnlineSpillStep\": 1}", EventViewer::EVExportSettings{}, run.folder);
  pool.Take(0, "first spill");
  pool.Take(1, "second spill");
  for (int answered = 0; answered < 2; ++answered) {
    SpillOutcome outcome;
    ASSERT_TRUE(pool.Next(outcome, false, -1));
    SCOPED_TRACE(outcome.sequence);
    EXPECT_FALSE(outcome.failed);
    // Each spill to a worker of its own, with a working folder of its own.
    EXPECT_EQ(outcome.spillNumber, outcome.sequence);
    EXPECT_EQ(outcome.error.message, "{\"EVOnlineSpillStep\": 1}|" + run.folder.path() + "|spills.jsonl");
    ASSERT_EQ(outcome.output.size(), 1u);
    EXPECT_EQ(outcome.output[0].text, outcome.sequence == 0 ? "first spill" : "second spill");
  }
  SpillOutcome none;
  EXPECT_FALSE(pool.Next(none, false, -1));
}

TEST(WorkerPool, AWorkerThatBreaksTheMessagesIsStoppedAndItsSpillFailsSayingWhy) {
  struct Case {
    const char* mode;
    const char* why;
  } const cases[] = {
      {"sends a flag of 2",
       "the worker exporting it sent a message that cannot be read (outcome: announced: 2 is no flag (0 or 1)), "
       "so it was stopped"},
      {"answers for another spill",
       "the worker exporting it sent a message that cannot be read (the outcome of spill 100 handed out where that "
       "of spill 0 was due), so it was stopped"},
      {"starts another spill",
       "the worker exporting it sent a message that cannot be read (the start of spill 100 handed out, which it "
       "was not given), so it was stopped"},
      {"ends", "the worker exporting it ended with exit status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeRun run(c.mode);
    WorkerPool pool(1, run.options, "{}", EventViewer::EVExportSettings{}, run.folder);
    pool.Take(0, "a spill");
    SpillOutcome outcome;
    ASSERT_TRUE(pool.Next(outcome, false, -1));
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.filesKept);
    EXPECT_EQ(outcome.error.message, std::string(c.why) + "; the files of this spill are not kept");
    EXPECT_FALSE(run.dest.Exists(kNotKilled)) << "the worker was waited for, not killed";
  }
}

}  // namespace
}  // namespace EvExport

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], EvExport::kWorkerMode) == 0) return EvExport::FakeWorker();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
