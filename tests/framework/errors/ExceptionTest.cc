/*
 * Checks the framework exception, which carries an error level, a message and a location, and
 * whose what() gives "message at location". The copy and assignment cases end the source's life
 * before reading the text, so a copy that pointed into the source's buffer would be caught.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Utils/Exception.hh"

namespace VANT {
namespace Exceptions {
namespace {

TEST(ExceptionTest, WhatJoinsMessageAndLocation) {
  const Exception error(recoverable, "Spill was NULL", "ReduceCppEVExport::_process");
  // Reading through the base class shows that what() is overridden, as a handler for
  // std::exception needs.
  const std::exception& as_std = error;
  EXPECT_STREQ(as_std.what(), "Spill was NULL at ReduceCppEVExport::_process");
  EXPECT_EQ(error.GetErrorLevel(), recoverable);
  EXPECT_EQ(error.GetMessage(), "Spill was NULL");
  EXPECT_EQ(error.GetLocation(), "ReduceCppEVExport::_process");
}

TEST(ExceptionTest, CopyOutlivesTheOriginal) {
  auto original =
      std::make_unique<Exception>(nonRecoverable, "The output is disconnected.", "ReduceCppEVExport::_birth");
  const Exception copy(*original);
  // Fetched while both objects live, since comparing the buffers means nothing after the reset.
  const char* original_text = original->what();
  EXPECT_NE(copy.what(), original_text);  // its own buffer, not a shared one
  original.reset();
  EXPECT_STREQ(copy.what(), "The output is disconnected. at ReduceCppEVExport::_birth");
  EXPECT_EQ(copy.GetErrorLevel(), nonRecoverable);
}

TEST(ExceptionTest, CopyTakenInAHandlerOutlivesTheThrownObject) {
  std::unique_ptr<Exception> kept;
  try {
    throw Exception(recoverable, "Data was NULL", "ReduceCppEVExport::_process");
  } catch (const Exception& error) {
    // The thrown object is destroyed when the handler ends, so what is kept must be a full copy.
    kept = std::make_unique<Exception>(error);
  }
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->what(), "Data was NULL at ReduceCppEVExport::_process");
  EXPECT_EQ(kept->GetErrorLevel(), recoverable);
}

TEST(ExceptionTest, AssignmentGivesAnIndependentCopy) {
  Exception target(recoverable, "first", "A::a");
  {
    const Exception source(nonRecoverable, "second", "B::b");
    target = source;
  }
  EXPECT_STREQ(target.what(), "second at B::b");
  EXPECT_EQ(target.GetErrorLevel(), nonRecoverable);
}

TEST(ExceptionTest, PrintWritesWhatAndALineEndOnStandardError) {
  const Exception error(recoverable, "py_cpp was NULL", "PyObjectWrapper::lazy_unwrap");
  // Capture has to start before Print, or the text goes to the real standard error.
  testing::internal::CaptureStderr();
  error.Print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "py_cpp was NULL at PyObjectWrapper::lazy_unwrap\n");
}

}  // namespace
}  // namespace Exceptions
}  // namespace VANT
