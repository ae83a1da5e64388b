/*
 * Tests RotationMatrix for its sign conventions, element order, products, misuse exits and printed
 * form. Tests go through the public interface and compare elements either within a tolerance or
 * bit for bit. The bit comparison rebuilds each matrix separately with elementaryMatrix, so a
 * change in the order of the angle arithmetic is caught even when the result is numerically almost
 * the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "event-viewer/RotationMatrix.hh"
#include "tests/event-viewer/transforms/TransformTestSupport.hh"

namespace {

using transforms_test::exactLine;
using transforms_test::stdoutOf;

constexpr double kTolerance = 1e-8;  // covers the pi residue of about 1.8e-9

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  // The assertion leaves this helper on a size mismatch, so the loop cannot read past the shorter
  // vector. The calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A tolerance of 0.0 demands equal values, though it still accepts -0.0 for 0.0.
void expectElements(const RotationMatrix& m, const double (&expected)[3][3], double tolerance) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_NEAR(m.element(row, column), expected[row][column], tolerance) << "element " << row << column;
}

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(RotationMatrixTest, QuarterTurnsAboutEachAxis) {
  struct Case {
    const char* name;
    RotationMatrix::eAxis axis;
    std::vector<double> in;
    std::vector<double> out;
  } const cases[] = {
      {"z turns x into y", RotationMatrix::zAxis, {1, 0, 0}, {0, 1, 0}},
      {"x turns y into z", RotationMatrix::xAxis, {0, 1, 0}, {0, 0, 1}},
      // The negative sine sits in row 0 for y: x goes to +z.
      {"y turns x into +z", RotationMatrix::yAxis, {1, 0, 0}, {0, 0, 1}},
      {"y turns z into -x", RotationMatrix::yAxis, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(RotationMatrix(90, c.axis) * c.in, c.out, kTolerance);
  }
}

TEST(RotationMatrixTest, UsesPiRoundedToEightDecimals) {
  // cos(pi/2) with pi = 3.14159265 is sin(3.59e-9 / 2), not zero nor 6e-17.
  const RotationMatrix m(90, RotationMatrix::zAxis);
  EXPECT_GT(m.element(0, 0), 1.79e-9);
  EXPECT_LT(m.element(0, 0), 1.80e-9);
  // The residue must also survive the product: row 0 times {1, 0, 0} is the element checked above,
  // not a value rounded to zero.
  EXPECT_GT((m * std::vector<double>{1, 0, 0})[0], 1.79e-9);
}

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The elementary matrix as the detector frames define it, from the angle in radians.
void elementaryMatrix(double radians, RotationMatrix::eAxis axis, double (&m)[3][3]) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double x[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  const double y[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  const double z[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  // Anything other than the x or y axis falls through to z, so callers must pass one of the three
  // axes.
  const double(&chosen)[3][3] = axis == RotationMatrix::xAxis ? x : axis == RotationMatrix::yAxis ? y : z;
  // m is a reference to an array, so sizeof covers all nine doubles and not just a pointer.
  std::memcpy(m, chosen, sizeof m);
}

// Signs of zero count here: at angle 0 the -s element is -0.0, and a matrix holding 0.0 there
// would be reported as different.
bool sameBits(const double (&a)[3][3], const double (&b)[3][3]) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      if (bitsOf(a[row][column]) != bitsOf(b[row][column])) return false;
  return true;
}

// Stored frames depend on every bit: the angle becomes radians as pi times the
// angle, then divided by 180. Dividing first differs in the last bit for about
// a third of these angles, so the range shows the order.
TEST(RotationMatrixTest, MatricesAreBitExactForPiTimesAngleOver180) {
  // Must be the same rounded constant that the matrix uses; a more precise pi would change the
  // expected bits.
  const double pi = 3.14159265;
  for (auto axis : {RotationMatrix::xAxis, RotationMatrix::yAxis, RotationMatrix::zAxis}) {
    SCOPED_TRACE(axis);
    int builtDiffers = 0, dividedFirstDiffers = 0;
    double firstDiffering = 0;
    // Counting in whole tenths gives 7201 angles from -360 to 360 degrees and avoids the error
    // that repeated adding of 0.1 would build up.
    for (int tenths = -3600; tenths <= 3600; ++tenths) {
      const double angle = tenths / 10.0;
      double expected[3][3];
      elementaryMatrix(pi * angle / 180.0, axis, expected);
      const RotationMatrix built(angle, axis);
      double actual[3][3];
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) actual[row][column] = built.element(row, column);
      // The counter moves only on a mismatch, and its old value of 0 marks the first one, whose
      // angle is kept for the failure message.
      if (!sameBits(actual, expected) && builtDiffers++ == 0) firstDiffering = angle;
      double dividedFirst[3][3];
      elementaryMatrix(pi * (angle / 180.0), axis, dividedFirst);
      if (!sameBits(dividedFirst, expected)) ++dividedFirstDiffers;
    }
    EXPECT_EQ(builtDiffers, 0) << "of 7201 angles, the first at " << firstDiffering << " degrees";
    // Guards the test itself. If no more than 1440 angles separated the two orders, the zero count
    // above would say little about which one the matrix uses.
    EXPECT_GT(dividedFirstDiffers, 7201 / 5) << "these angles no longer tell the two orders apart";
  }
}

TEST(RotationMatrixTest, ZeroAngleIsTheIdentity) {
  for (auto axis : {RotationMatrix::xAxis, RotationMatrix::yAxis, RotationMatrix::zAxis}) {
    SCOPED_TRACE(axis);
    expectElements(RotationMatrix(0, axis), kIdentity, 0.0);
  }
}

TEST(RotationMatrixTest, ElementsAreTakenRowByRowAndTransposed) {
  RotationMatrix m({1, 2, 3, 4, 5, 6, 7, 8, 9});
  expectElements(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0.0);
  m.Transpose();
  expectElements(m, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, 0.0);
  m.Transpose();
  expectElements(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0.0);
  // In the nine-element matrix this position, row 1 and column 2, held 6; a default matrix must
  // hold zero there.
  EXPECT_EQ(RotationMatrix().element(1, 2), 0.0);
}

// The factors do not commute, so the order is checked too: the first element of a * b is 1*9 + 2*6
// + 3*3 = 30, while b * a would give 90. For the vector, row 0 gives 1*1 + 2*2 + 3*3 = 14.
TEST(RotationMatrixTest, MultipliesMatricesAndVectors) {
  const RotationMatrix a({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const RotationMatrix b({9, 8, 7, 6, 5, 4, 3, 2, 1});
  expectElements(a * b, {{30, 24, 18}, {84, 69, 54}, {138, 114, 90}}, 0.0);
  expectElements(b, {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}}, 0.0);
  expectNear(a * std::vector<double>{1, 2, 3}, {14, 32, 50}, 0.0);
}

TEST(RotationMatrixTest, ARotationTimesItsTransposeIsTheIdentity) {
  for (auto axis : {RotationMatrix::xAxis, RotationMatrix::yAxis, RotationMatrix::zAxis}) {
    SCOPED_TRACE(axis);
    const RotationMatrix r(37.5, axis);
    // Transpose changes the matrix in place, so the inverse has to start as a copy.
    RotationMatrix inverse = r;
    inverse.Transpose();
    // The tolerance can be far below kTolerance because the rounded pi cancels out: sine squared
    // plus cosine squared is 1 for any angle, leaving only rounding error.
    expectElements(r * inverse, kIdentity, 1e-15);
  }
}

TEST(RotationMatrixTest, MisuseEndsTheProcessWithStatus42) {
  struct Case {
    const char* name;
    // The call is stored, not made, while the table is built. EXPECT_EXIT then runs it in a child
    // process; made directly, it would end the whole test program.
    std::function<void()> call;
    const char* message;
  } const cases[] = {
      {"axis 0", [] { RotationMatrix(10, static_cast<RotationMatrix::eAxis>(0)); },
       "[ERROR]RotationMatrix: Unknown axis! Exiting!"},
      {"axis 4", [] { RotationMatrix(10, static_cast<RotationMatrix::eAxis>(4)); },
       "[ERROR]RotationMatrix: Unknown axis! Exiting!"},
      {"eight elements", [] { RotationMatrix(std::vector<double>(8, 1.0)); },
       "[ERROR]RotationMatrix: Wrong elements vectors size! Cannot initialize! Exiting!"},
      {"ten elements", [] { RotationMatrix(std::vector<double>(10, 1.0)); },
       "[ERROR]RotationMatrix: Wrong elements vectors size! Cannot initialize! Exiting!"},
      {"vector of two",
       [] {
         // The matrix itself is valid, so the exit can come only from the multiplication.
         RotationMatrix(0, RotationMatrix::zAxis) * std::vector<double>{1, 2};
       },
       "[ERROR]RotationMatrix: Wrong vector size: 2! Exiting!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.call(), testing::ExitedWithCode(42), exactLine(c.message));
  }
}

// Seven characters is a minimum width: 1234.5 at three significant digits becomes 1.23e+03, which
// takes eight and pushes the column out instead of being cut.
TEST(RotationMatrixTest, PrintsRowsInSevenCharacterFields) {
  struct Case {
    const char* name;
    RotationMatrix matrix;
    const char* printed;
  } const cases[] = {
      {"identity", RotationMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1}),
       "\n      1       0       0 \n      0       1       0 \n      0       0       1 \n\n"},
      {"three significant digits", RotationMatrix({0.8660254, -0.5, 0, 0.5, 0.8660254, 0, 0, 0, 1234.5}),
       "\n  0.866    -0.5       0 \n    0.5   0.866       0 \n      0       0 1.23e+03 \n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RotationMatrix m = c.matrix;
    EXPECT_EQ(stdoutOf([&] {
                m.PrintMatrix();
                // Shows that PrintMatrix leaves its precision of three set on the stream, so this
                // later number prints as 3.14.
                std::cout << 3.14159 << '\n';
              }),
              std::string(c.printed) + "3.14\n");
  }
}

}  // namespace
