// The messages between the command and its workers: every field goes there and
// back as it was, a frame that breaks them is refused saying where, and a
// socket that lies or closes costs neither a crash nor the memory it claims.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ev-export/exporting/WireFormat.hh"
#include "ev-export/exporting/WorkerMessages.hh"

namespace EvExport {
namespace {

// One number or text of a frame, as a frame holds it; a list of them reads as the frame does.
struct Piece {
  // A template rather than a plain std::int64_t parameter, because a literal 0 would then convert
  // equally well to a number and to a null const char*, and the call would be ambiguous. Deduced
  // as int, it matches exactly.
  template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
  Piece(Number n) : number(n) {}
  // Lets a bare literal stand in a Pieces list: going through std::string would take two
  // user-defined conversions, which the language does not chain. It stops at the first NUL, so a
  // text that holds one has to come in as a std::string built with its length.
  Piece(const char* t) : isText(true), text(t) {}
  Piece(std::string t) : isText(true), text(std::move(t)) {}
  bool isText = false;
  std::int64_t number = 0;
  std::string text;
};
using Pieces = std::vector<Piece>;

// Gives what follows a frame's length, which is also what ReadMessage takes. A number takes eight
// bytes and a text its length as such a number, then its characters, so "bad" becomes 8 + 3 = 11
// bytes. Nothing checks that the pieces make a message, which lets the tests write broken ones.
std::string Bytes(const Pieces& pieces) {
  std::string bytes;
  WireWriter out(&bytes);
  for (const Piece& piece : pieces) piece.isText ? out.Text(piece.text) : out.Int(piece.number);
  return bytes;
}

// The frame of bytes: its length, then them.
std::string Framed(const std::string& bytes) {
  std::string frame;
  // The length counts the bytes after it and not its own eight.
  WireWriter(&frame).Int(static_cast<std::int64_t>(bytes.size()));
  return frame + bytes;
}

// An outcome with no field left at its default, and its frame, piece by piece.
SpillOutcome FullOutcome() {
  SpillOutcome o;
  o.sequence = 4;
  o.spillNumber = -12;
  o.attempted = 3;
  o.announced = true;
  o.failed = true;
  o.filesKept = false;
  o.error = ErrorText{"bad", 2, 7, 28};
  o.output = {{2, "line\n"}, {1, ""}};
  o.eventFiles = {"DROVEvent_7_12_0.heprep", "DROVEvent_7_12_1.heprep"};
  // The constructor takes the message before the errno, while the frame holds the errno first
  // (pieces 20 and 21 below).
  o.formFailures = {EventForms::FormError("no gz", 28)};
  o.formTexts = {{"phoenix", "DROVEvent_7_12_0.heprep", "7_12_0", "{}"}};
  return o;
}
// Numbered as the cases below point into it.
const Pieces kOutcome = {
    1,                          // 0: the kind, an outcome
    4,                          // 1: sequence
    -12,                        // 2: spill number
    3,                          // 3: attempted
    1,                          // 4: announced
    1,                          // 5: failed
    0,                          // 6: files kept
    "bad",                      // 7: error message
    2,                          // 8: error line
    7,                          // 9: error column
    28,                         // 10: error's errno
    2,                          // 11: output, two chunks
    2,                          // 12: the first one's stream
    "line\n",                   // 13: its text
    1,                          // 14
    "",                         // 15
    2,                          // 16: event files
    "DROVEvent_7_12_0.heprep",  // 17
    "DROVEvent_7_12_1.heprep",  // 18
    1,                          // 19: form failures
    28,                         // 20: its errno
    "no gz",                    // 21: its message
    1,                          // 22: form texts
    "phoenix",                  // 23: form
    "DROVEvent_7_12_0.heprep",  // 24: event
    "7_12_0",                   // 25: key
    "{}",                       // 26: text
};

// Compares field by field so that a failure names the field that differs. A failed ASSERT leaves
// only this helper, not the test that called it; the size checks use it because the loops after
// them index both lists by the size of the first.
void ExpectSame(const SpillOutcome& a, const SpillOutcome& b) {
  EXPECT_EQ(a.sequence, b.sequence);
  EXPECT_EQ(a.spillNumber, b.spillNumber);
  EXPECT_EQ(a.attempted, b.attempted);
  EXPECT_EQ(a.announced, b.announced);
  EXPECT_EQ(a.failed, b.failed);
  EXPECT_EQ(a.filesKept, b.filesKept);
  EXPECT_EQ(a.error.message, b.error.message);
  EXPECT_EQ(a.error.line, b.error.line);
  EXPECT_EQ(a.error.column, b.error.column);
  EXPECT_EQ(a.error.systemError, b.error.systemError);
  ASSERT_EQ(a.output.size(), b.output.size());
  for (std::size_t i = 0; i < a.output.size(); ++i) {
    EXPECT_EQ(a.output[i].stream, b.output[i].stream);
    EXPECT_EQ(a.output[i].text, b.output[i].text);
  }
  EXPECT_EQ(a.eventFiles, b.eventFiles);
  ASSERT_EQ(a.formFailures.size(), b.formFailures.size());
  for (std::size_t i = 0; i < a.formFailures.size(); ++i) {
    // what() gives a C string, so EXPECT_EQ would compare the two addresses instead of the words.
    EXPECT_STREQ(a.formFailures[i].what(), b.formFailures[i].what());
    EXPECT_EQ(a.formFailures[i].error(), b.formFailures[i].error());
  }
  ASSERT_EQ(a.formTexts.size(), b.formTexts.size());
  for (std::size_t i = 0; i < a.formTexts.size(); ++i) {
    EXPECT_EQ(a.formTexts[i].form, b.formTexts[i].form);
    EXPECT_EQ(a.formTexts[i].event, b.formTexts[i].event);
    EXPECT_EQ(a.formTexts[i].key, b.formTexts[i].key);
    EXPECT_EQ(a.formTexts[i].text, b.formTexts[i].text);
  }
}

// One setting is left absent and the others are given, so a round trip covers both states of an
// optional setting.
WorkerSetup FullSetup() {
  WorkerSetup s;
  s.commandLine = {"--jobs", "2", "--format", "heprep,phoenix", "-"};
  s.datacards = "{\"EVOnlineSpillStep\": 3}";
  s.settings.destination = "/out";
  s.settings.geometryFile = std::nullopt;
  s.settings.moduleTree = "/modules/ParentGeometryFile.dat";
  s.settings.fallbackModuleTree = "/data/ParentGeometryFile.dat";
  s.settings.javaHome = "/java";
  s.settings.heprappFolder = "";
  s.settings.progressLines = false;
  s.runFolder = "/out/.ev-export-Xb12Qz";
  s.exporter = 5;
  s.interrupted = true;
  return s;
}

// A pair of connected sockets, closed at the end of the test.
struct SocketPair {
  SocketPair() {
    int ends[2];
    // A stream keeps no boundaries between messages, so the reader has only each frame's length to
    // tell where the next begins.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ours.reset(ends[0]);
    theirs.reset(ends[1]);
  }
  FileIO::FileDescriptor ours;
  FileIO::FileDescriptor theirs;
};

// Holds the writer to a frame spelled out by hand. A round trip alone would still pass if writer
// and reader swapped the same two fields. It also shows that kOutcome is a valid frame, which the
// cases built by breaking it rely on.
TEST(WorkerMessages, TheOutcomeFrameHoldsEveryFieldInTheOrderOfItsTable) {
  std::string frame;
  AppendMessage(frame, FullOutcome());
  EXPECT_EQ(frame, Framed(Bytes(kOutcome)));
}

// One thread sends all five frames before it reads any, so together they have to fit in the
// socket's buffer. They are then read in the order sent, each into the type that expects its kind.
TEST(WorkerMessages, EveryMessageComesBackAsItWasSentOverTheSocket) {
  std::string frames;
  AppendMessage(frames, FullSetup());
  // The length of 25 takes the text past its inner NUL: 19 bytes of JSON, the NUL, the 4 of "tail"
  // and the literal's own closing NUL. A reader or writer that treated the text as a C string
  // would cut it to 19.
  AppendMessage(frames, SpillTask{7, std::string("{\"spill_number\": 1}\0tail", 25)});
  AppendMessage(frames, SpillStarted{7});
  AppendMessage(frames, FullOutcome());
  AppendMessage(frames, SpillOutcome());
  SocketPair pair;
  ASSERT_TRUE(SendFrames(pair.ours, frames));
  // What was sent stays readable after this end closes. The close is what makes the last
  // ReceiveFrame below return false instead of waiting for more.
  pair.ours.reset();

  std::string bytes;
  ASSERT_TRUE(ReceiveFrame(pair.theirs, bytes));
  WorkerSetup setup;
  ASSERT_EQ(ReadMessage(bytes, setup), "");
  const WorkerSetup sent = FullSetup();
  EXPECT_EQ(setup.commandLine, sent.commandLine);
  EXPECT_EQ(setup.datacards, sent.datacards);
  EXPECT_EQ(setup.settings.destination, sent.settings.destination);
  EXPECT_EQ(setup.settings.geometryFile, sent.settings.geometryFile);
  EXPECT_EQ(setup.settings.moduleTree, sent.settings.moduleTree);
  EXPECT_EQ(setup.settings.fallbackModuleTree, sent.settings.fallbackModuleTree);
  EXPECT_EQ(setup.settings.javaHome, sent.settings.javaHome);
  EXPECT_EQ(setup.settings.heprappFolder, sent.settings.heprappFolder);
  EXPECT_EQ(setup.settings.progressLines, sent.settings.progressLines);
  EXPECT_EQ(setup.runFolder, sent.runFolder);
  EXPECT_EQ(setup.exporter, sent.exporter);
  EXPECT_EQ(setup.interrupted, sent.interrupted);

  ASSERT_TRUE(ReceiveFrame(pair.theirs, bytes));
  SpillTask task;
  ASSERT_EQ(ReadMessage(bytes, task), "");
  EXPECT_EQ(task.sequence, 7);
  EXPECT_EQ(task.text, std::string("{\"spill_number\": 1}\0tail", 25));

  WorkerReport report;
  ASSERT_TRUE(ReceiveFrame(pair.theirs, bytes));
  ASSERT_EQ(ReadMessage(bytes, report), "");
  ASSERT_TRUE(std::holds_alternative<SpillStarted>(report));
  EXPECT_EQ(std::get<SpillStarted>(report).sequence, 7);
  // The default outcome is read into the report that still holds the full one, so any list or
  // error left over from the earlier read would show up in ExpectSame.
  for (const SpillOutcome& expected : {FullOutcome(), SpillOutcome()}) {
    ASSERT_TRUE(ReceiveFrame(pair.theirs, bytes));
    ASSERT_EQ(ReadMessage(bytes, report), "");
    ASSERT_TRUE(std::holds_alternative<SpillOutcome>(report));
    ExpectSame(std::get<SpillOutcome>(report), expected);
  }
  // All five frames are used up, so a read here meets the end of the stream exactly between two
  // frames.
  EXPECT_FALSE(ReceiveFrame(pair.theirs, bytes));
}

TEST(WorkerMessages, AMalformedOutcomeIsRefusedSayingWhere) {
  // Positive, so a check for negative numbers alone does not catch it, and large enough that
  // multiplying it by eight wraps to 0 in 64 bits: a bounds check that multiplied a count by an
  // item's size could let it through.
  constexpr std::int64_t kHuge = std::int64_t{1} << 62;
  // Each case puts pieces in place of the piece at index of the valid outcome (count 1: that piece alone).
  struct Case {
    const char* name;
    std::size_t index;
    // How many valid pieces are taken out: 0 only inserts, and kOutcome.size() - index drops
    // everything from index on.
    std::size_t count;
    // May differ in length from what it replaces. With {-5, "bad"} at piece 7, the -5 is read as
    // the message's length, and the text after it is never reached.
    Pieces replacement;
    // Only the beginning of the expected refusal, so a case can leave out the wording that
    // follows.
    const char* error;
  } const cases[] = {
      {"no kind", 0, kOutcome.size(), {}, "kind: the frame ends 0 bytes into an eight-byte number"},
      {"nothing but its kind", 1, kOutcome.size() - 1, {}, "outcome: sequence: the frame ends 0 bytes into"},
      {"a kind no worker sends",
       0,
       1,
       {3},
       "a message of kind 3 where one of kind 0 (started) or 1 (outcome) was expected"},
      {"a kind of no message", 0, 1, {-1}, "a message of kind -1 where one of kind 0 (started) or 1 (outcome)"},
      {"a spill number beyond an int",
       2,
       1,
       {std::int64_t{1} << 40},
       "outcome: spill number: 1099511627776 is beyond the numbers this field holds"},
      {"a flag of 2", 4, 1, {2}, "outcome: announced: 2 is no flag (0 or 1)"},
      {"a negative flag", 6, 1, {-1}, "outcome: files kept: -1 is no flag (0 or 1)"},
      {"a message of negative length", 7, 1, {-5, "bad"}, "outcome: error: message: a text of -5 bytes where"},
      {"a message longer than the frame",
       7,
       1,
       {kHuge, "bad"},
       "outcome: error: message: a text of 4611686018427387904 bytes where"},
      {"a negative count of chunks", 11, 1, {-1}, "outcome: output: a list of -1 items where"},
      {"more chunks than the frame holds", 11, 1, {kHuge}, "outcome: output: a list of 4611686018427387904 items"},
      {"a stream beyond an int", 12, 1, {kHuge}, "outcome: output: item 1 of 2: stream: 4611686018427387904 is"},
      {"a negative count of event files", 16, 1, {-1}, "outcome: event files: a list of -1 items where"},
      {"a failure's errno beyond an int",
       20,
       1,
       {kHuge},
       "outcome: form failures: item 1 of 1: 4611686018427387904 is"},
      {"a failure's message with a NUL byte",
       21,
       1,
       {std::string("no\0gz", 5)},
       "outcome: form failures: item 1 of 1: a message with a NUL byte"},
      {"a failure without its message", 21, kOutcome.size() - 21, {}, "outcome: form failures: item 1 of 1: the frame"},
      {"a form text cut short",
       23,
       kOutcome.size() - 23,
       {"phoenix", "DROVEvent_7_12_0.heprep"},
       "outcome: form texts: item 1 of 1: key: the frame ends 0 bytes into an eight-byte number"},
      {"bytes after the last field", kOutcome.size(), 0, {"extra"}, "outcome: 13 bytes after its last field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since the indexes count pieces of the valid outcome.
    Pieces pieces = kOutcome;
    // For "bytes after the last field" the index is 27, the end of the list: nothing is erased and
    // "extra" is added, 8 bytes of length and 5 of text, hence the 13 bytes in its error.
    pieces.erase(pieces.begin() + static_cast<long>(c.index), pieces.begin() + static_cast<long>(c.index + c.count));
    pieces.insert(pieces.begin() + static_cast<long>(c.index), c.replacement.begin(), c.replacement.end());
    WorkerReport report;
    const std::string error = ReadMessage(Bytes(pieces), report);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // error begins with the expected words.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(WorkerMessages, EveryFrameCutShortIsRefused) {
  const std::string whole = Bytes(kOutcome);
  WorkerReport report;
  // Shows first that the whole is accepted, so that each refusal below comes from the cut alone.
  ASSERT_EQ(ReadMessage(whole, report), "");
  // Cuts at every byte, so the end falls inside numbers and texts as well as between fields, and
  // at size 0 before the kind.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::string error = ReadMessage(whole.substr(0, size), report);
    EXPECT_NE(error, "") << "cut to " << size << " bytes";
  }
}

TEST(WorkerMessages, AMessageOfAnotherKindOrWithABadFieldIsNoTaskNorSetup) {
  std::string started;
  AppendMessage(started, SpillStarted{1});
  started.erase(0, 8);  // the frame's length
  SpillTask task;
  EXPECT_EQ(ReadMessage(started, task), "a message of kind 0 where one of kind 3 (task) was expected");
  WorkerSetup setup;
  EXPECT_EQ(ReadMessage(started, setup), "a message of kind 0 where one of kind 2 (setup) was expected");

  // The setup's first optional setting flagged neither present nor absent.
  const std::string badSetting = Bytes({2, 1, "--jobs", "{}", 7});
  // The pieces are kind 2, one command-line argument, the datacards, and 7 where the flag of the
  // first setting belongs. The frame ends there, so the flag has to be refused before anything
  // after it is read.
  EXPECT_EQ(ReadMessage(badSetting, setup), "setup: settings: destination: 7 is no flag (0 or 1)");
  EXPECT_EQ(ReadMessage(Bytes({3, 5}), task), "task: text: the frame ends 0 bytes into an eight-byte number");
}

TEST(WireFormat, AFrameThatClaimsMoreThanItHoldsEndsWithTheStreamNotWithTheMemory) {
  SocketPair pair;
  // The largest value a signed 64-bit length can hold, 2^63 - 1, so it does not pass for a
  // negative one.
  const std::uint64_t claimed = std::numeric_limits<std::uint64_t>::max() / 2;
  std::string frame(reinterpret_cast<const char*>(&claimed), sizeof claimed);
  frame += "only this";
  ASSERT_TRUE(SendFrames(pair.ours, frame));
  // Without this the reader would wait for the rest of the claimed bytes; now the stream ends
  // after the nine that were sent.
  pair.ours.reset();
  std::string bytes;
  EXPECT_FALSE(ReceiveFrame(pair.theirs, bytes));
  // The limit is 64 MiB, far above the nine bytes received and far below the claim: the buffer may
  // grow in generous steps, but not to the size the frame announces.
  EXPECT_LT(bytes.capacity(), std::size_t{1} << 26);
}

// Writing to a stream socket whose peer has closed raises SIGPIPE by default, which would end this
// test program. Both ways of sending have to hold the signal back and return false instead.
TEST(WireFormat, ASocketWhosePeerIsGoneRefusesFramesWithoutEndingTheProcess) {
  SocketPair pair;
  pair.theirs.reset();
  std::string frame;
  AppendMessage(frame, SpillStarted{1});
  EXPECT_FALSE(SendFrames(pair.ours, frame));
  std::size_t sent = 0;
  EXPECT_FALSE(SendWithoutWaiting(pair.ours, frame, sent));
}

}  // namespace
}  // namespace EvExport
