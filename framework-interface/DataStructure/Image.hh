#pragma once

namespace VANT {

// An image produced by a reducer; carries no data of its own here.
class Image {
 public:
  Image() = default;
  Image(const Image&) = default;
  Image& operator=(const Image&) = default;
  virtual ~Image() = default;
};

}  // namespace VANT
