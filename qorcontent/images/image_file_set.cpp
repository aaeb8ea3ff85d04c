#include "qorcontent/images/image_file_set.h"

#include "qorcontent/images/image_sidecar.h"

#include <string>
#include <vector>

namespace videotools {
namespace {

// What one exported image holds, whichever store it came from.
struct ImagePlanes {
    std::int32_t pixelWidth = 0;
    std::int32_t pixelHeight = 0;
    const std::vector<std::uint8_t>* rgba = nullptr;
    const std::vector<std::uint8_t>* materials = nullptr;
    const std::vector<std::uint8_t>* edgeMask = nullptr;
};

ExportedImage writeFileSet(ImageSidecar sidecar, const ImagePlanes& planes, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string stem = putBackStem(sidecar.index, sidecar.name, sidecar.target);
    const bool hasPixels = planes.pixelWidth > 0 && planes.pixelHeight > 0;
    if (hasPixels) {
        if (!planes.materials->empty())
            sidecar.materialMask = stem + ".mask.png";
        if (!planes.edgeMask->empty())
            sidecar.edgeMask = stem + ".edge.png";
    }
    // Codes past 8 (material slots from 8) need the finer grey step to come
    // back as they were.
    const bool fine = hasPixels && (maskScaleFor(*planes.materials) == kFineMaskScale ||
                                    maskScaleFor(*planes.edgeMask) == kFineMaskScale);
    sidecar.maskScale = fine ? kFineMaskScale : kMaskScale;
    // A sidecar that can't be written (a name that isn't UTF-8) fails
    // here, before any of the image's files is.
    static_cast<void>(imageSidecarText(sidecar));

    ExportedImage out;
    if (hasPixels) {
        out.png = folder / (stem + ".png");
        writeRgbaPng(out.png, planes.pixelWidth, planes.pixelHeight, *planes.rgba);
        if (!sidecar.materialMask.empty()) {
            out.materialMask = folder / sidecar.materialMask;
            writeMaskPng(out.materialMask, planes.pixelWidth, planes.pixelHeight, *planes.materials, sidecar.maskScale);
        }
        if (!sidecar.edgeMask.empty()) {
            out.edgeMask = folder / sidecar.edgeMask;
            writeMaskPng(out.edgeMask, planes.pixelWidth, planes.pixelHeight, *planes.edgeMask, sidecar.maskScale);
        }
    }
    out.sidecar = folder / (stem + ".json");
    writeImageSidecar(out.sidecar, sidecar);
    return out;
}

} // namespace

ExportedImage exportBagImage(const qor::video::DecodedImage& image, std::int32_t index, std::string_view name,
                             const std::filesystem::path& folder) {
    ImageSidecar sidecar;
    sidecar.target = PutBackTarget::Bag;
    sidecar.index = index;
    sidecar.name = std::string(name);
    sidecar.type = image.type;
    sidecar.width = image.width;
    sidecar.height = image.height;
    sidecar.offsetX = image.offsetX;
    sidecar.offsetY = image.offsetY;
    sidecar.headerByte = image.headerByte;
    sidecar.pixelWidth = image.width;
    sidecar.pixelHeight = image.height;
    return writeFileSet(std::move(sidecar),
                        {image.width, image.height, &image.pixels, &image.materials, &image.edgeMask}, folder);
}

ExportedImage exportPackImage(const qor::video::PackImage& image, std::int32_t index,
                              const std::filesystem::path& folder) {
    ImageSidecar sidecar;
    sidecar.target = PutBackTarget::Pack;
    sidecar.index = index;
    sidecar.name = image.name;
    sidecar.type = image.type;
    sidecar.width = image.sourceWidth;
    sidecar.height = image.sourceHeight;
    sidecar.offsetX = image.offsetX;
    sidecar.offsetY = image.offsetY;
    sidecar.headerByte = image.headerByte;
    sidecar.pixelWidth = image.width;
    sidecar.pixelHeight = image.height;
    return writeFileSet(std::move(sidecar),
                        {image.width, image.height, &image.pixels, &image.materials, &image.edgeMask}, folder);
}

} // namespace videotools
