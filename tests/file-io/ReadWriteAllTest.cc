// The reads and writes go through short counts and end where the data ends;
// a socket whose peer is gone fails the write instead of ending the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace FileIO {
namespace {

struct SocketPair {
  SocketPair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
      a.reset(ends[0]);
      b.reset(ends[1]);
    }
  }
  FileDescriptor a, b;
};

// A file of its own, removed at the end.
struct ScratchFile {
  ScratchFile() {
    char pattern[] = "/tmp/file-io-XXXXXX";
    file.reset(mkstemp(pattern));
    path = pattern;
  }
  ~ScratchFile() { unlink(path.c_str()); }
  FileDescriptor file;
  std::string path;
};

TEST(ReadWriteAll, MoreThanASocketBufferHoldsGoesThroughInPieces) {
  SocketPair pair;
  ASSERT_TRUE(pair.a && pair.b);
  // Far more than the socket buffer: the write returns short many times.
  std::string sent(8 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 31 % 251);
  bool wrote = false;
  std::thread writer([&] { wrote = WriteAll(pair.a, sent.data(), sent.size()); });
  std::string received(sent.size(), '\0');
  const bool read = ReadAll(pair.b, received.data(), received.size());
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(read);
  EXPECT_TRUE(received == sent) << "the bytes arrive whole and in order";
}

TEST(ReadWriteAll, AStreamThatEndsFirstIsAFailedReadWithEio) {
  SocketPair pair;
  ASSERT_TRUE(WriteAll(pair.a, "abc", 3));
  pair.a.reset();
  char buffer[8];
  errno = 0;
  EXPECT_FALSE(ReadAll(pair.b, buffer, sizeof buffer));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(ReadSome(pair.b, buffer, sizeof buffer), 0) << "at the end";
}

TEST(ReadWriteAll, APeerGoneFailsTheWriteWithEpipeAndTheProcessLivesOn) {
  // With the default action of SIGPIPE, a write that raised it would end the test's process.
  std::signal(SIGPIPE, SIG_DFL);
  SocketPair pair;
  pair.b.reset();
  errno = 0;
  EXPECT_FALSE(WriteAll(pair.a, "lost", 4));
  EXPECT_EQ(errno, EPIPE);
}

TEST(ReadWriteAll, OffsetsReadAndWriteInPlaceAndLeaveThePositionAlone) {
  ScratchFile scratch;
  ASSERT_TRUE(scratch.file);
  ASSERT_TRUE(WriteAll(scratch.file, "0123456789", 10));
  ASSERT_TRUE(WriteAll(scratch.file, "ab", 2, 3));
  char middle[5] = {};
  ASSERT_TRUE(ReadAll(scratch.file, middle, 4, 2));
  EXPECT_EQ(std::string(middle), "2ab5");
  ASSERT_TRUE(WriteAll(scratch.file, "!", 1)) << "at the position, after the first write";
  char whole[12] = {};
  ASSERT_TRUE(ReadAll(scratch.file, whole, 11, 0));
  EXPECT_EQ(std::string(whole), "012ab56789!");
  errno = 0;
  EXPECT_FALSE(ReadAll(scratch.file, whole, 2, 10)) << "only one byte there";
  EXPECT_EQ(errno, EIO);
}

TEST(ReadWriteAll, ADescriptorNotOpenForWritingFailsWithTheSystemsReason) {
  ScratchFile scratch;
  const FileDescriptor readOnly(open(scratch.path.c_str(), O_RDONLY | O_CLOEXEC));
  errno = 0;
  EXPECT_FALSE(WriteAll(readOnly, "x", 1));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace FileIO
