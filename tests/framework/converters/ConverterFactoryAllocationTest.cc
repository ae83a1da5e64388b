// The factory leaves nothing allocated behind a conversion, also when it throws.
// Global operator new and delete are replaced here to count live blocks.

#include "DataStructure/Data.hh"
#include "converters/ConverterFactory.hh"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace {

std::atomic<long> live_blocks{0};  // allocated minus freed, all of the program's

}  // namespace

// The replacements pair malloc with free themselves; GCC sees only the new/free pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++live_blocks;
  return block;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --live_blocks;
  std::free(block);
}
void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { ::operator delete(block); }

namespace {

using VANT::Data;

TEST(ConverterFactoryAllocationTest, NothingOutlivesAConversionButItsResult) {
  const VANT::ConverterFactory factory;
  std::string bad_text = "{\"run_number\": ";
  std::string spill_text = R"({"run_number": 1, "recon_events": [{}]})";
  Json::Value not_a_spill(Json::arrayValue);
  Data data;
  VANT::JobHeaderData job_header;
  VANT::ImageData image_data;
  struct Case {
    const char* name;
    std::function<Data*()> call;
    bool throws;
  } const cases[] = {
      {"null Data", [&] { return factory.convert<Data, Data>(nullptr); }, true},
      {"null Json::Value", [&] { return factory.convert<Json::Value, Data>(nullptr); }, true},
      {"refused JobHeaderData", [&] { return factory.convert<VANT::JobHeaderData, Data>(&job_header); }, true},
      {"refused ImageData", [&] { return factory.convert<VANT::ImageData, Data>(&image_data); }, true},
      {"bad text", [&] { return factory.convert<std::string, Data>(&bad_text); }, true},
      {"JSON that is no spill", [&] { return factory.convert<Json::Value, Data>(&not_a_spill); }, true},
      {"copied Data", [&] { return factory.convert<Data, Data>(&data); }, false},
      {"spill text", [&] { return factory.convert<std::string, Data>(&spill_text); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&] {
      try {
        delete c.call();
        return !c.throws;
      } catch (const std::exception&) {
        return c.throws;
      }
    };
    ASSERT_TRUE(run());  // first use: lets the libraries make what they keep for good
    const long before = live_blocks.load();
    EXPECT_TRUE(run());
    EXPECT_EQ(live_blocks.load(), before) << "blocks left behind";
    // The same blocks counted stay when the result is kept, so the count sees it.
    std::unique_ptr<Data> kept(c.throws ? nullptr : c.call());
    if (!c.throws) {
      EXPECT_GT(live_blocks.load(), before);
    }
  }
}

}  // namespace
