/*
 * Checks the texts of the base exception and its two derived classes. A table pairs a class and a
 * thrower's name with the expected text, and Make builds the object behind a base pointer, so the
 * text must come from virtual dispatch. Further cases cover throwing, repeated calls to what(),
 * copying and slicing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "errors/NullInputException.hh"
#include "errors/UnhandledException.hh"
#include "errors/VANTExceptionBase.hh"

namespace VANT {
namespace {

enum class Kind { kBase, kNullInput, kUnhandled };

// kBase leaves the switch and shares the final return, which also gives the function a result on
// the path after the switch.
std::unique_ptr<VANTExceptionBase> Make(Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::kNullInput:
      return std::make_unique<NullInputException>(name);
    case Kind::kUnhandled:
      return std::make_unique<UnhandledException>(name);
    case Kind::kBase:
      break;
  }
  return std::make_unique<VANTExceptionBase>(name);
}

struct Case {
  const char* label;
  Kind kind;
  std::string name;
  std::string text;
};

// Names go into the text unescaped, so an empty name gives '' and an apostrophe stands inside the
// quotes as it is.
const Case kCases[] = {
    {"base", Kind::kBase, "ReduceCppEVExport", "A VANTException was thrown by 'ReduceCppEVExport'"},
    {"null input", Kind::kNullInput, "JsonCppConverter", "The input to 'JsonCppConverter' was a null pointer"},
    {"unhandled", Kind::kUnhandled, "ReduceCppEVExport",
     "An unhandled exception was thrown by 'ReduceCppEVExport' which was not of type 'Exception' or "
     "deriving from 'std::exception'"},
    {"base, empty name", Kind::kBase, "", "A VANTException was thrown by ''"},
    {"null input, empty name", Kind::kNullInput, "", "The input to '' was a null pointer"},
    {"unhandled, empty name", Kind::kUnhandled, "",
     "An unhandled exception was thrown by '' which was not of type 'Exception' or deriving from "
     "'std::exception'"},
    {"null input, apostrophe kept as it stands", Kind::kNullInput, "Bob's 'converter'",
     "The input to 'Bob's 'converter'' was a null pointer"},
    {"unhandled, apostrophe kept as it stands", Kind::kUnhandled, "it's",
     "An unhandled exception was thrown by 'it's' which was not of type 'Exception' or deriving from "
     "'std::exception'"},
};

TEST(VANTExceptionBaseTest, TextFollowsMostDerivedClassThroughStdException) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::unique_ptr<VANTExceptionBase> error = Make(c.kind, c.name);
    const std::exception& as_std = *error;
    // The right side is a std::string, so this compares characters and not addresses.
    EXPECT_EQ(as_std.what(), c.text);
    EXPECT_EQ(error->_what(), c.text);
  }
}

TEST(VANTExceptionBaseTest, ThrownAndCaughtAsStdExceptionKeepsItsText) {
  try {
    // Thrown by value and caught by reference to the base, which keeps the derived object whole.
    throw NullInputException("ReduceCppEVExport");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "The input to 'ReduceCppEVExport' was a null pointer");
  }
}

TEST(VANTExceptionBaseTest, TextFromFirstCallStaysValidAfterSecondCall) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::unique_ptr<VANTExceptionBase> error = Make(c.kind, c.name);
    const char* first = error->what();
    const char* second = error->what();
    // Both pointers must still read the text: the first may not have been freed by the second call.
    EXPECT_EQ(std::string(first), c.text);
    EXPECT_EQ(std::string(second), c.text);
  }
}

TEST(VANTExceptionBaseTest, CopyAndSlicedCopyEachGiveTheirOwnClassText) {
  const NullInputException original("SomeModule");
  // Fetched before the copies are made and read after them, so copying must not disturb the
  // original's buffer.
  const char* original_text = original.what();
  const NullInputException copy(original);
  // Slicing keeps the name but loses the derived class, so the text falls back to the base
  // wording.
  const VANTExceptionBase sliced(original);  // NOLINT: the slicing is what is tested
  EXPECT_STREQ(copy.what(), "The input to 'SomeModule' was a null pointer");
  EXPECT_STREQ(sliced.what(), "A VANTException was thrown by 'SomeModule'");
  EXPECT_STREQ(original_text, "The input to 'SomeModule' was a null pointer");
}

}  // namespace
}  // namespace VANT
