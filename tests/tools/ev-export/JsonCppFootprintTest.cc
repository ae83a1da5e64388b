// The estimate of jsoncpp's tree, set against the heap jsoncpp takes for it,
// and the fallback reader's refusal of a line whose tree would pass its limit.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>

#include <json/reader.h>

#include "Utils/Exception.hh"
#include "ev-export/input/JsonCppFootprint.hh"
#include "ev-export/input/SpillDocumentReader.hh"

namespace {

std::string Repeated(const std::string& item, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? "," : "") + item;
  return text;
}

// The heap jsoncpp holds for the tree of text, as glibc counts it.
std::size_t TreeHeap(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::size_t before = mallinfo2().uordblks;
  Json::Value tree;
  std::string errors;
  reader->parse(text.data(), text.data() + text.size(), &tree, &errors);
  return mallinfo2().uordblks - before;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;  // the sanitizer's allocator counts no blocks of glibc's
#else
constexpr bool kGlibcHeap = true;
#endif

TEST(JsonCppFootprintTest, TheEstimateIsTheHeapOfTheTree) {
  if (!kGlibcHeap) GTEST_SKIP() << "built with AddressSanitizer, whose allocator glibc's counts do not see";
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"zeros", "[" + Repeated("0", 20000) + "]"},
      {"empty arrays", "[" + Repeated("[]", 20000) + "]"},
      {"empty objects", "[" + Repeated("{}", 20000) + "]"},
      {"small objects", "[" + Repeated(R"({"a":0})", 20000) + "]"},
      {"empty strings", "[" + Repeated(R"("")", 20000) + "]"},
      {"long strings", "[" + Repeated("\"" + std::string(40, 'a') + "\"", 5000) + "]"},
      {"keys", "{" + Repeated(R"("key": 1.5)", 1) + "," + Repeated(R"("k" : [null, true])", 1) + "}"},
      {"points", "[" + Repeated(R"({"x": 1.25, "y": -3, "z": 4e2})", 5000) + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t heap = TreeHeap(c.text);
    const std::size_t estimate = EvExport::JsonCppTreeBytes(c.text);
    // Equal but for the reader's own blocks, which come and go with the parse.
    EXPECT_GE(estimate + 512, heap);
    EXPECT_LE(estimate, heap + heap / 50 + 512);
  }
}

TEST(JsonCppFootprintTest, ALineLeftToJsoncppIsRefusedPastTheLimit) {
  EvExport::SpillDocumentReader reader;
  // A repeated key leaves the line to jsoncpp; the zeros make its tree 48 times the line.
  const std::string zeros = R"({"run_number":1,"run_number":1,"noise":[)" + Repeated("0", 600000) + "]}";
  try {
    reader.ReadDocument(zeros);
    ADD_FAILURE() << "a tree of 48 times the line was built";
  } catch (const VANT::Exceptions::Exception& e) {
    EXPECT_NE(e.GetMessage().find("more than the limit of 12 MiB + 20 x the line (35 MiB)"), std::string::npos)
        << e.GetMessage();
  }
  // Points as spills carry them: a tree of about 8 times the line, within the limit.
  const std::string points = R"({"run_number":1,"run_number":1,"recon_events":[{"tof_event":{"tof_space_points":)"
                             R"({"tof0":[)" +
                             Repeated(R"({"global_pos_x":1.25,"global_pos_y":-3.5,"global_pos_z":400.125})", 20000) +
                             "]}}}]}";
  ASSERT_GT(EvExport::JsonCppTreeBytes(points), 8 * points.size());
  EXPECT_EQ(reader.ReadDocument(points)->GetSpill()->GetRunNumber(), 1);
}

}  // namespace
