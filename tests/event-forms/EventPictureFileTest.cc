// A picture's file in the worker's folder: the whole picture or no file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "event-forms/EventPictureFile.hh"
#include "event-forms/FormError.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ReadFile;
using formstest::WriteFile;
using testsupport::TemporaryFolder;

// The message of the FormError that writing svg to path throws; empty when none.
std::string Refusal(const std::string& path, const std::string& svg) {
  try {
    WritePictureFile(path, svg);
  } catch (const FormError& error) {
    return error.what();
  }
  return "";
}

TEST(EventPictureFileTest, WritesThePictureOverAnyFileOfItsName) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvent_1_2_3.svg";
  // The old text is longer than the new one, so a write that did not cut the file to its new
  // length would leave a tail that the comparison below shows.
  WriteFile(path, "an older and longer picture");
  WritePictureFile(path, "<svg/>\n");
  EXPECT_EQ(ReadFile(path), "<svg/>\n");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"DROVEvent_1_2_3.svg"});
}

TEST(EventPictureFileTest, FollowsNoLinkAndMakesNoFileInAMissingFolder) {
  const TemporaryFolder folder;
  const std::string elsewhere = folder / "elsewhere.svg";
  WriteFile(elsewhere, "not ours");
  // The link points at a file that exists, so following it would succeed and overwrite that file;
  // the last check of this test reads it again.
  ASSERT_EQ(symlink(elsewhere.c_str(), (folder / "link.svg").c_str()), 0);
  const struct Case {
    const char* name;
    std::string path;
    const char* reason;
  } cases[] = {
      {"a link", folder / "link.svg", "Too many levels of symbolic links"},
      {"a missing folder", folder / "gone/DROVEvent_1_2_3.svg", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = Refusal(c.path, "<svg/>\n");
    EXPECT_EQ(refusal, "cannot make " + c.path + ": " + c.reason);
  }
  EXPECT_EQ(ReadFile(elsewhere), "not ours");
}

TEST(EventPictureFileTest, APictureCutShortLeavesNoFile) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvent_1_2_3.svg";
  // A file size limit makes the write fail part way, as a full disk would.
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // could not raise it again afterwards.
  const rlimit small = {4096, limit.rlim_max};
  // Going over the limit sends SIGXFSZ, which by default ends the process; once it is ignored, the
  // write fails with EFBIG instead, whose text is expected below.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // At most 4096 of the 10000 bytes fit, so the failure comes after the file has been made.
  const std::string refusal = Refusal(path, std::string(10000, 'x'));
  // The limit holds for the whole process, so it is put back before the expectations run.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(refusal, "cannot write " + path + ": File too large");
  EXPECT_TRUE(folder.Files().empty());
}

}  // namespace
}  // namespace EventForms
