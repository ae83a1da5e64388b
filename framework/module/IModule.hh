#pragma once

#include <string>

namespace VANT {

// What every framework module offers its host.
class IModule {
 public:
  virtual ~IModule() = default;
  virtual void birth(const std::string& datacards) = 0;
  virtual void death() = 0;
};

}  // namespace VANT
