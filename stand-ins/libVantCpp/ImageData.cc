/*
 * Holds one owned image, which copying duplicates and the destructor frees.
 */
#include "DataStructure/ImageData.hh"

#include "OwnedPointer.hh"

namespace VANT {

ImageData::ImageData(const ImageData& other) : _image(OwnedPointer::CloneOrNull(other._image)) {}

ImageData& ImageData::operator=(const ImageData& other) {
  // The clone is made before the old image is deleted, so a copy that throws changes nothing.
  if (this != &other) SetImage(OwnedPointer::CloneOrNull(other._image));
  return *this;
}

ImageData::~ImageData() { delete _image; }

void ImageData::SetImage(Image* image) { OwnedPointer::Replace(_image, image); }

}  // namespace VANT
