/*
 * Gives JsonWrapper::StringToJson literal texts and checks both ways it can end: a Json::Value for
 * text it accepts, and the framework's own exception, with jsoncpp's description in it, for text
 * it refuses. Two of the tests bracket the nesting limit from either side: 500 arrays inside one
 * another are accepted, 5000 are not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Utils/Exception.hh"
#include "Utils/JsonWrapper.hh"

namespace VANT {
namespace {

TEST(JsonWrapperTest, ParsesOneDocument) {
  const Json::Value value = JsonWrapper::StringToJson(R"( {"EVOnlineSpillStep": 3, "list": [1, "a"]} )");
  EXPECT_EQ(value["EVOnlineSpillStep"].asInt(), 3);
  EXPECT_EQ(value["list"][1].asString(), "a");
}

TEST(JsonWrapperTest, AcceptsTheSpecialFloatsThatPythonWrites) {
  const Json::Value value = JsonWrapper::StringToJson("[NaN, Infinity, -Infinity]");
  // NaN is unequal even to itself, so it needs isnan, while the infinities can be compared
  // directly.
  EXPECT_TRUE(std::isnan(value[0].asDouble()));
  EXPECT_EQ(value[1].asDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(value[2].asDouble(), -std::numeric_limits<double>::infinity());
}

TEST(JsonWrapperTest, EveryFaultIsTheFrameworkException) {
  struct Case {
    const char* name;
    std::string text;
    const char* description;  // part of jsoncpp's own description of the fault
  } const cases[] = {
      {"empty text", "", "expected"},
      {"trailing garbage", R"({"a": 1} x)", "Extra non-whitespace"},
      {"two documents", "{}{}", "Extra non-whitespace"},
      {"unclosed object", R"({"a": 1)", "Missing"},
      {"lower-case nan", "[nan]", "Syntax error"},
      {"nested past the stack limit", std::string(5000, '[') + std::string(5000, ']'), "stackLimit"},
      {"deeply nested and unclosed", std::string(200000, '['), "stackLimit"},
      {"object key missing", "{{", "object member name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      JsonWrapper::StringToJson(c.text);
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << "no exception";
    } catch (const Exceptions::Exception& error) {
      // Only a fragment of the message has to match, but the location and the level must be exact.
      EXPECT_NE(error.GetMessage().find(c.description), std::string::npos) << error.GetMessage();
      EXPECT_EQ(error.GetLocation(), "JsonWrapper::StringToJson");
      EXPECT_EQ(error.GetErrorLevel(), Exceptions::recoverable);
    }
  }
}

TEST(JsonWrapperTest, NestingWithinTheLimitIsAccepted) {
  const Json::Value value = JsonWrapper::StringToJson(std::string(500, '[') + std::string(500, ']'));
  EXPECT_TRUE(value.isArray());
}

}  // namespace
}  // namespace VANT
