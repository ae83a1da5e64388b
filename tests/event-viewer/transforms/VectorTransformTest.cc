/*
 * Checks that a point held by VectorTransform is moved, moved back and printed as expected, and
 * that wrong arguments end the process. Each test walks a table of cases, with SCOPED_TRACE naming
 * the case in a failure. A case that moves a point builds its own VectorTransform, changes it in
 * place through Translate or Rotate with the option "reg" or "inv", and reads it back with
 * GetCoordinates. Misuse runs in a child process, because the expected outcome is an exit with a
 * given status and message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "event-viewer/VectorTransform.hh"
#include "tests/event-viewer/transforms/TransformTestSupport.hh"

namespace {

using transforms_test::exactLine;
using transforms_test::stdoutOf;

// The size check returns from this helper before the loop could index past the shorter vector; the
// calling test goes on. A tolerance of 0.0 demands equal values.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Row by row: the second row (1, 0, 0) picks up x, so (1, 0, 0) becomes (0, 1, 0). The inverse
// turn takes the same point to (0, -1, 0).
const std::vector<double> kQuarterTurnAboutZ = {0, -1, 0, 1, 0, 0, 0, 0, 1};

TEST(VectorTransformTest, MovesThePoint) {
  using Move = std::function<void(VectorTransform&)>;
  struct Case {
    const char* name;
    std::vector<double> point;
    Move move;
    std::vector<double> expected;
    // Zero where the results are whole numbers reached without trigonometry; turns given as an
    // angle get 1e-8, since the cosine of 90 degrees does not come out as exactly zero in floating
    // point.
    double tolerance;
  } const cases[] = {
      {"translate", {1, 2, 3}, [](VectorTransform& v) { v.Translate(10, 20, 30, "reg"); }, {11, 22, 33}, 0.0},
      {"translate back", {1, 2, 3}, [](VectorTransform& v) { v.Translate(10, 20, 30, "inv"); }, {-9, -18, -27}, 0.0},
      {"rotate by elements",
       {1, 0, 0},
       [](VectorTransform& v) { v.Rotate(kQuarterTurnAboutZ, "reg"); },
       {0, 1, 0},
       0.0},
      {"rotate back by elements",
       {1, 0, 0},
       [](VectorTransform& v) { v.Rotate(kQuarterTurnAboutZ, "inv"); },
       {0, -1, 0},
       0.0},
      {"rotate about z",
       {1, 0, 0},
       [](VectorTransform& v) { v.Rotate(90, RotationMatrix::zAxis, "reg"); },
       {0, 1, 0},
       1e-8},
      {"rotate back about z",
       {1, 0, 0},
       [](VectorTransform& v) { v.Rotate(90, RotationMatrix::zAxis, "inv"); },
       {0, -1, 0},
       1e-8},
      {"rotate about y",
       {1, 0, 0},
       [](VectorTransform& v) { v.Rotate(90, RotationMatrix::yAxis, "reg"); },
       {0, 0, 1},
       1e-8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorTransform v(c.point);
    c.move(v);
    expectNear(v.GetCoordinates(), c.expected, c.tolerance);
  }
}

TEST(VectorTransformTest, InverseUndoesRegular) {
  const std::vector<double> start = {12.5, -3.25, 1000};
  // The rows have length one and are perpendicular, for example 0.36² + 0.48² + 0.8² = 1, so this
  // is a proper rotation that its inverse can undo.
  const std::vector<double> tilt = {0.36, 0.48, -0.8, -0.8, 0.6, 0, 0.48, 0.64, 0.6};
  struct Case {
    const char* name;
    std::function<void(VectorTransform&, const char*)> move;
  } const cases[] = {
      {"translation", [](VectorTransform& v, const char* o) { v.Translate(-7, 0.5, 250, o); }},
      {"rotation about x", [](VectorTransform& v, const char* o) { v.Rotate(37, RotationMatrix::xAxis, o); }},
      {"rotation about y", [](VectorTransform& v, const char* o) { v.Rotate(-123, RotationMatrix::yAxis, o); }},
      {"rotation about z", [](VectorTransform& v, const char* o) { v.Rotate(200, RotationMatrix::zAxis, o); }},
      {"rotation by elements", [&](VectorTransform& v, const char* o) { v.Rotate(tilt, o); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorTransform v(start);
    c.move(v, "reg");
    // Without this check a pair of calls that both did nothing would pass. Both x and y are summed
    // because a turn about x leaves x alone; the translation gives 7 + 0.5 = 7.5.
    EXPECT_GT(std::abs(v.GetCoordinates()[0] - start[0]) + std::abs(v.GetCoordinates()[1] - start[1]), 1.0);
    c.move(v, "inv");
    expectNear(v.GetCoordinates(), start, 1e-9);
  }
}

TEST(VectorTransformTest, MisuseEndsTheProcess) {
  const std::string translate =
      "[ERROR]VectorTransform: Unknown option in translate! Options are 'reg' for regular or 'inv' for "
      "inverse "
      "translation. Exiting!";
  const std::string rotate =
      "[ERROR]VectorTransform: Unknown option in rotate! Options are 'reg' for regular or 'inv' for inverse "
      "rotation. Exiting!";
  // Rotating by elements has its own wording, without the "[ERROR]VectorTransform: " prefix of the
  // angle overload.
  const std::string rotateByElements =
      "Error! Unknown option in rotate! Options are 'reg' for regular or 'inv' for inverse rotation. "
      "Exiting!";
  const std::string badPoint =
      "[ERROR]VectorTransform: Trying to initialize VectorTransform with wrong size vector! Exiting!";
  struct Case {
    const char* name;
    std::function<void()> call;
    // A point of the wrong size exits with 1, the other misuses in the table with 42.
    int status;
    std::string message;
  } const cases[] = {
      {"point of two",
       [] {
         VectorTransform({1, 2});
       },
       1, badPoint},
      {"point of four",
       [] {
         VectorTransform({1, 2, 3, 4});
       },
       1, badPoint},
      {"translate, empty option",
       [] {
         VectorTransform({1, 2, 3}).Translate(1, 1, 1, "");
       },
       42, translate},
      {"translate, upper case",
       [] {
         VectorTransform({1, 2, 3}).Translate(1, 1, 1, "REG");
       },
       42, translate},
      {"rotate, empty option",
       [] {
         VectorTransform({1, 2, 3}).Rotate(10, RotationMatrix::zAxis, "");
       },
       42, rotate},
      {"rotate, upper case",
       [] {
         VectorTransform({1, 2, 3}).Rotate(10, RotationMatrix::xAxis, "Inv");
       },
       42, rotate},
      {"rotate by elements, upper case",
       [] {
         VectorTransform({1, 2, 3}).Rotate(kQuarterTurnAboutZ, "REG");
       },
       42, rotateByElements},
      {"bad axis before bad option",
       [] {
         // Axis and option are both wrong, so the message shows which check comes first.
         VectorTransform({1, 2, 3}).Rotate(10, static_cast<RotationMatrix::eAxis>(7), "x");
       },
       42, "[ERROR]RotationMatrix: Unknown axis! Exiting!"},
      {"bad element count before bad option",
       [] {
         // Eight elements instead of nine, again with a bad option: the count is reported, not the
         // option.
         VectorTransform({1, 2, 3}).Rotate(std::vector<double>(8, 0.0), "x");
       },
       42, "[ERROR]RotationMatrix: Wrong elements vectors size! Cannot initialize! Exiting!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The death test searches standard error for the pattern, so the anchors and escapes of
    // exactLine are what make it demand this one line and nothing else.
    EXPECT_EXIT(c.call(), testing::ExitedWithCode(c.status), exactLine(c.message));
  }
}

TEST(VectorTransformTest, PrintsCoordinatesInThreeCharacterFields) {
  struct Case {
    const char* name;
    std::vector<double> point;
    const char* printed;
  } const cases[] = {
      {"small integers", {1, 2, 3}, "\nVector coordinates:\n  1     2     3   \n"},
      {"three significant digits", {1.2345, -10, 1000}, "\nVector coordinates:\n1.23   -10   1e+03   \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorTransform v(c.point);
    // Each coordinate is right-aligned in three characters and followed by three spaces; a longer
    // one such as 1.23 is printed whole. The number printed afterwards comes out as 3.14, which
    // shows that Print leaves the stream at three significant digits.
    EXPECT_EQ(stdoutOf([&] {
                v.Print();
                std::cout << 3.14159 << '\n';
              }),
              std::string(c.printed) + "3.14\n");
  }
}

}  // namespace
