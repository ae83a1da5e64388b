#pragma once

namespace VANT {

// A conversion from a read-only INPUT to a new OUTPUT that the caller owns.
template <typename INPUT, typename OUTPUT>
class IConverter {
 public:
  virtual ~IConverter() = default;
  virtual OUTPUT* operator()(const INPUT* input) const = 0;
  virtual OUTPUT* convert(const INPUT* input) const = 0;
};

}  // namespace VANT
