#pragma once

namespace VANT {

// A run-control record; carries no data of its own here.
class RunFooterData {
 public:
  RunFooterData() = default;
  RunFooterData(const RunFooterData&) = default;
  RunFooterData& operator=(const RunFooterData&) = default;
  virtual ~RunFooterData() = default;
};

}  // namespace VANT
