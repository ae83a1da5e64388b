#pragma once

#include "module/IModule.hh"

namespace VANT {

// A module that reduces one record of type INPUT per call into its own output.
template <typename INPUT, typename OUTPUT>
class IReduce : public virtual IModule {
 public:
  ~IReduce() override = default;
  virtual void process(INPUT* input) = 0;
};

}  // namespace VANT
