#pragma once

namespace VANT {

// A run-control record; carries no data of its own here.
class RunHeaderData {
 public:
  RunHeaderData() = default;
  RunHeaderData(const RunHeaderData&) = default;
  RunHeaderData& operator=(const RunHeaderData&) = default;
  virtual ~RunHeaderData() = default;
};

}  // namespace VANT
