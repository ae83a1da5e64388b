#pragma once

#include "DataStructure/Image.hh"

namespace VANT {

// The output record of a reducer. Owns its image; copies are deep.
class ImageData {
 public:
  ImageData() = default;
  ImageData(const ImageData& other);
  ImageData& operator=(const ImageData& other);
  virtual ~ImageData();

  Image* GetImage() const { return _image; }  // null when none
  // Takes ownership of the image (null allowed) and deletes the previous one.
  void SetImage(Image* image);

 private:
  Image* _image = nullptr;  // owned
};

}  // namespace VANT
