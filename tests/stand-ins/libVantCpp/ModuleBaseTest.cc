/*
 * Calls birth and death through the IModule interface and checks that ModuleBase hands each on to
 * the derived class's hook, in order and with the datacards text unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "API/ModuleBase.hh"

namespace VANT {
namespace {

// The hooks are private, so the test reaches them only through the public calls of the base.
class RecordingModule : public ModuleBase {
 public:
  RecordingModule() : ModuleBase("RecordingModule") {}
  std::vector<std::string> calls;

 private:
  void _birth(const std::string& datacards) override { calls.push_back("birth " + datacards); }
  void _death() override { calls.push_back("death"); }
};

TEST(ModuleBaseTest, BirthAndDeathReachTheirHooks) {
  RecordingModule module;
  IModule& as_module = module;
  as_module.birth(R"({"EVOnlineSpillStep": 1})");
  as_module.death();
  EXPECT_EQ(module.calls, (std::vector<std::string>{R"(birth {"EVOnlineSpillStep": 1})", "death"}));
}

}  // namespace
}  // namespace VANT
