#pragma once

namespace VANT {

// A run-control record; carries no data of its own here.
class JobHeaderData {
 public:
  JobHeaderData() = default;
  JobHeaderData(const JobHeaderData&) = default;
  JobHeaderData& operator=(const JobHeaderData&) = default;
  virtual ~JobHeaderData() = default;
};

}  // namespace VANT
