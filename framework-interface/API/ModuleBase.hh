#pragma once

#include <string>

#include "module/IModule.hh"

namespace VANT {

// The framework's base of every module: birth and death lead to the hooks.
class ModuleBase : public virtual IModule {
 public:
  explicit ModuleBase(const std::string& classname);
  ~ModuleBase() override;

  void birth(const std::string& datacards) override;
  void death() override;

 protected:
  virtual void _birth(const std::string& datacards) = 0;
  virtual void _death() = 0;

  std::string _classname;
};

}  // namespace VANT
