#include "qor/video/pack_image.h"

namespace qor::video {

PackImage::PackImage(const DecodedImage& image, std::string imageName)
    : name(std::move(imageName)),
      type(image.type),
      headerByte(image.headerByte),
      sourceWidth(image.width),
      sourceHeight(image.height),
      offsetX(image.offsetX),
      offsetY(image.offsetY),
      width(image.width),
      height(image.height),
      pixels(image.pixels),
      materials(image.materials),
      edgeMask(image.edgeMask) {}

} // namespace qor::video
