#include "DataStructure/ImageData.hh"

namespace VANT {

ImageData::ImageData(const ImageData& other)
    : _image(other._image == nullptr ? nullptr : new Image(*other._image)) {}

ImageData& ImageData::operator=(const ImageData& other) {
  if (this != &other) SetImage(other._image == nullptr ? nullptr : new Image(*other._image));
  return *this;
}

ImageData::~ImageData() { delete _image; }

void ImageData::SetImage(Image* image) {
  if (image == _image) return;  // handing back the image it already owns must not free it
  delete _image;
  _image = image;
}

}  // namespace VANT
