// The owner of a descriptor closes it exactly once, whichever way it goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file-io/FileDescriptor.hh"

namespace FileIO {
namespace {

// Follows descriptors through scope exit, move, release, reset and Close, and asks the kernel, not
// the wrapper, whether they are still open. Each test keeps the raw number beside its owner and
// passes it to IsOpen, where fcntl fails on a closed number. The answer holds only while nothing
// else opens a descriptor in between, because the kernel hands out the lowest free number again.
bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptor, ClosesWhenItGoes) {
  int raw = -1;
  {
    const FileDescriptor file(OpenNull());
    raw = file.get();
    ASSERT_GE(raw, 0);
    EXPECT_TRUE(file);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(FileDescriptor, AMoveHandsTheDescriptorOverAndTheSourceClosesNothing) {
  FileDescriptor first(OpenNull());
  const int raw = first.get();
  FileDescriptor second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  // A descriptor the old owner would close twice could be one opened meanwhile.
  first = FileDescriptor();
  EXPECT_TRUE(IsOpen(raw));

  FileDescriptor third(OpenNull());
  // Opened while raw is still open, so the two numbers differ and the checks below can tell which
  // one the assignment closed.
  const int replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(IsOpen(replaced)) << "the descriptor held before the assignment is closed";
  EXPECT_EQ(third.get(), raw);
  EXPECT_TRUE(IsOpen(raw));
}

TEST(FileDescriptor, ReleaseHandsItToTheCallerAndResetClosesTheOneHeld) {
  FileDescriptor file(OpenNull());
  const int raw = file.release();
  EXPECT_FALSE(file);
  EXPECT_TRUE(IsOpen(raw));
  file.reset(raw);
  EXPECT_EQ(file.get(), raw);
  file.reset();
  EXPECT_FALSE(IsOpen(raw));
}

TEST(FileDescriptor, CloseSaysWhatCloseSaidAndLeavesNoneHeld) {
  FileDescriptor file(OpenNull());
  const int raw = file.get();
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file);
  EXPECT_FALSE(IsOpen(raw));
  // Cleared first, so the EBADF expected below can't be left over from an earlier call.
  errno = 0;
  EXPECT_FALSE(file.Close()) << "nothing left to close";
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(FileDescriptor(-5)) << "a negative value holds none";
}

}  // namespace
}  // namespace FileIO
