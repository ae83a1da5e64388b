#pragma once

namespace VANT {

// A run-control record; carries no data of its own here.
class JobFooterData {
 public:
  JobFooterData() = default;
  JobFooterData(const JobFooterData&) = default;
  JobFooterData& operator=(const JobFooterData&) = default;
  virtual ~JobFooterData() = default;
};

}  // namespace VANT
