// Every JSON number reads alike through jsoncpp and through simdjson, in the
// slots the rules read as reals and in those they read as integers: hand-picked
// edges (many digits, -0, subnormals, the ends of the doubles and of the
// 64-bit integers) and numbers generated with a fixed seed. simdjson must read
// every number that jsoncpp reads as a finite double itself, so that the
// comparison is one of the two readers, not of jsoncpp with itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ev-export/input/SpillDocument.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "tests/tools/ev-export/records/NumberSlots.hh"
#include "tests/tools/ev-export/records/SpillRecordText.hh"

namespace {

using EvExportTest::Outcome;

// Whether the text is a JSON number that strtod reads as a finite double: then simdjson must read it too.
bool FiniteDouble(const std::string& number) {
  static const std::regex json(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
  if (!std::regex_match(number, json)) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  return *end == '\0' && std::isfinite(value) && !(errno == ERANGE && std::fabs(value) > 1.0);
}

void ExpectAlike(EvExport::SpillDocumentReader& reader, const std::string& number) {
  SCOPED_TRACE("number " + number);
  for (const std::string& text :
       {EvExportTest::NumberInRealSlots(number), EvExportTest::NumberInIntegerSlots(number)}) {
    const std::string slow = Outcome([&] { return EvExport::ReadSpillDocument(text); });
    const std::string fast = Outcome([&] { return reader.ReadDocument(text); });
    EXPECT_EQ(slow, fast);
  }
  if (FiniteDouble(number)) {
    std::unique_ptr<VANT::Data> read;
    EXPECT_NO_THROW(read = reader.ReadFast(EvExportTest::NumberInRealSlots(number)));
    EXPECT_NE(read, nullptr) << "left to jsoncpp";
  }
}

TEST(SpillReaderNumbersTest, EdgeNumbersReadAlike) {
  const char* const numbers[] = {
      // 20 or more significant digits
      "123.4567890123456789",
      "0.12345678901234567890",
      "12345678901234567890.5",
      "-98765.432109876543210987",
      "3.14159265358979323846264338327950288",
      "100000000000000000000000e-10",
      "0.000000000000000000000000000000001",
      // halfway between two doubles, and just either side
      "9007199254740993",
      "9007199254740993.0",
      "9007199254740992.9999999999999999",
      "9007199254740993.0000000000000001",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.000000000000000111022302462515654042363166809082031",
      // zeros
      "0",
      "-0",
      "0.0",
      "-0.0",
      "0e0",
      "-0e0",
      "0E-5",
      "-0.0e+7",
      // subnormals and underflow
      "4.9e-324",
      "-4.9e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "1e-400",
      "-1e-400",
      // the largest doubles and past them
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "-1.7976931348623157e308",
      "1e308",
      "1e309",
      "-1e309",
      "1e400",
      // the ends of int, int64 and uint64
      "2147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775808",
      "-9223372036854775809",
      "18446744073709551615",
      "18440737955095151617",  // jsoncpp's double of it is one step from the nearest
      "18446744073709551616",
      "123456789012345678901234567890",
      "-123456789012345678901234567890",
      // reals that jsoncpp keeps as reals for an integer slot
      "1e2",
      "1.0",
      "3.5",
      "-7E+1",
      // not JSON numbers: both readers must refuse alike
      "NaN",
      "Infinity",
      "-Infinity",
      "+1",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "0x10",
      "1e+",
      "--1",
  };
  EvExport::SpillDocumentReader reader;
  for (const char* number : numbers) ExpectAlike(reader, number);
}

// A number as JSON writes it, drawn from a fixed seed: up to 40 digits before
// and after the point, exponents up to 400 either way.
std::string GeneratedNumber(std::mt19937& random) {
  const auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::string number = random() % 2 ? "-" : "";
  const int whole = static_cast<int>(random() % 41);
  number += whole == 0 ? "0" : std::string(1, static_cast<char>('1' + random() % 9)) + digits(whole - 1);
  if (random() % 3 != 0) number += "." + digits(1 + static_cast<int>(random() % 40));
  if (random() % 2) {
    number += random() % 2 ? "e" : "E";
    const int sign = static_cast<int>(random() % 3);
    if (sign > 0) number += sign == 1 ? "+" : "-";
    number += std::to_string(random() % (random() % 4 == 0 ? 401 : 30));
  }
  return number;
}

// Integers past int64 and within uint64, which jsoncpp keeps as unsigned and
// converts to a double its own way.
TEST(SpillReaderNumbersTest, GeneratedUnsignedIntegersReadAlike) {
  std::mt19937_64 random(20261221);
  EvExport::SpillDocumentReader reader;
  for (int round = 0; round < 2000; ++round) {
    ExpectAlike(reader, std::to_string(random() | (std::uint64_t{1} << 63)));
    if (HasFailure()) break;
  }
}

TEST(SpillReaderNumbersTest, GeneratedNumbersReadAlike) {
  std::mt19937 random(20261221);
  EvExport::SpillDocumentReader reader;
  for (int round = 0; round < 20000; ++round) {
    ExpectAlike(reader, GeneratedNumber(random));
    if (HasFailure()) break;
  }
}

}  // namespace
