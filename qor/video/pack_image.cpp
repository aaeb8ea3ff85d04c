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

DecodedImage stockImage(PackImage&& image) {
    DecodedImage d;
    d.type = image.type;
    d.headerByte = image.headerByte;
    d.width = image.sourceWidth;
    d.height = image.sourceHeight;
    d.offsetX = image.offsetX;
    d.offsetY = image.offsetY;
    d.pixels = std::move(image.pixels);
    d.materials = std::move(image.materials);
    d.edgeMask = std::move(image.edgeMask);
    return d;
}

} // namespace qor::video
