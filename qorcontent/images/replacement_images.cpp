#include "qorcontent/images/replacement_images.h"

#include "qorcontent/images/png_file.h"

#include "qor/video/colour_spreading.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace videotools {
namespace {

constexpr std::uint8_t kTileEdge = 1;

bool hasMaterialPixels(std::uint8_t type) {
    return type >= 3 && type <= 6;
}

bool hasOnOffAlpha(std::uint8_t type) {
    return type == 2 || type == 7 || type == 8;
}

int maskScaleOf(const PutFile& file) {
    return file.sidecar ? file.sidecar->maskScale : kMaskScale;
}

// The bag image's material codes at the PNG's size, by nearest sampling.
std::vector<std::uint8_t> enlargedMask(const qor::video::DecodedImage& image, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto sourceY = std::min<std::int64_t>(
            image.height - 1, static_cast<std::int64_t>(std::floor((y + 0.5) * image.height / height)));
        for (int x = 0; x < width; ++x) {
            const auto sourceX = std::min<std::int64_t>(
                image.width - 1, static_cast<std::int64_t>(std::floor((x + 0.5) * image.width / width)));
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                image.materials[static_cast<std::size_t>(sourceY * image.width + sourceX)];
        }
    }
    return out;
}

} // namespace

qor::video::DecodedImage bagReplacement(const PutFile& file, const qor::video::DecodedImage& slot,
                                        std::vector<std::string>& notes) {
    RgbaImage png = content::decodePngFile(file.png);
    qor::video::DecodedImage out;
    out.type = slot.type;
    out.headerByte = slot.headerByte;
    out.width = png.width;
    out.height = png.height;
    out.pixels = std::move(png.pixels);
    out.offsetX = file.sidecar ? file.sidecar->offsetX : slot.offsetX;
    out.offsetY = file.sidecar ? file.sidecar->offsetY : slot.offsetY;
    if (out.type <= kTileEdge)
        out.offsetX = out.offsetY = 0;
    const bool slotSize = out.width == slot.width && out.height == slot.height;
    const int scale = maskScaleOf(file);

    if (out.type == kTileEdge) {
        if (!file.edgeMask.empty()) {
            out.edgeMask = readMaskPng(file.edgeMask, out.width, out.height, scale);
        } else if (slotSize && !slot.edgeMask.empty()) {
            out.edgeMask = slot.edgeMask;
            notes.push_back("no edge mask beside the PNG: kept the slot's");
        }
    } else if (!file.edgeMask.empty()) {
        notes.push_back("edge mask ignored: only tile edges (type 1) have one");
    }

    if (hasMaterialPixels(out.type)) {
        if (!file.materialMask.empty()) {
            out.materials = readMaskPng(file.materialMask, out.width, out.height, scale);
        } else if (!slot.materials.empty()) {
            if (slotSize) {
                out.materials = slot.materials;
                notes.push_back("no material mask beside the PNG: kept the slot's");
            } else {
                notes.push_back(
                    "the slot's image has material-shaded pixels, but the PNG has a new size and no "
                    "mask: none kept");
            }
        }
    } else if (!file.materialMask.empty()) {
        notes.push_back(fmt::format("material mask ignored: type {} has no material pixels", out.type));
    }

    if (hasOnOffAlpha(out.type)) {
        std::size_t partial = 0;
        for (std::size_t i = 3; i < out.pixels.size(); i += 4)
            if (out.pixels[i] != 0 && out.pixels[i] != 255)
                ++partial;
        if (partial > 0)
            notes.push_back(
                fmt::format("{} pixels with partial alpha: type {} has only on/off (cut at 128)", partial, out.type));
    }
    return out;
}

qor::video::PackImage hdReplacement(const PutFile& file, const qor::video::DecodedImage& bagImage,
                                    std::string_view name, const std::optional<qor::video::PackImage>& current,
                                    std::vector<std::string>& notes) {
    RgbaImage png = content::decodePngFile(file.png);
    qor::video::PackImage out;
    out.name = std::string(name);
    out.type = bagImage.type;
    out.headerByte = bagImage.headerByte;
    out.width = png.width;
    out.height = png.height;
    out.pixels = std::move(png.pixels);

    // Where and how big it draws, in the bag image's pixels: the last source
    // that gives it.
    out.sourceWidth = bagImage.width;
    out.sourceHeight = bagImage.height;
    out.offsetX = bagImage.offsetX;
    out.offsetY = bagImage.offsetY;
    if (current) {
        out.sourceWidth = current->sourceWidth;
        out.sourceHeight = current->sourceHeight;
        out.offsetX = current->offsetX;
        out.offsetY = current->offsetY;
    }
    if (file.sidecar && file.sidecar->width > 0 && file.sidecar->height > 0) {
        out.sourceWidth = file.sidecar->width;
        out.sourceHeight = file.sidecar->height;
        out.offsetX = file.sidecar->offsetX;
        out.offsetY = file.sidecar->offsetY;
    }
    if (out.sourceWidth < 1 || out.sourceHeight < 1) {
        out.sourceWidth = out.width;
        out.sourceHeight = out.height;
    }

    const double sx = static_cast<double>(out.width) / out.sourceWidth;
    const double sy = static_cast<double>(out.height) / out.sourceHeight;
    if (std::abs(sx - sy) > 0.02 * std::max(sx, sy))
        notes.push_back(fmt::format("the PNG is {}x{}, not in proportion to the image's {}x{}: it will be stretched",
                                    out.width, out.height, out.sourceWidth, out.sourceHeight));
    else if (std::abs(sx - std::round(sx)) > 1e-9 || std::abs(sy - std::round(sy)) > 1e-9)
        notes.push_back(fmt::format("{:.3g}x the original size: not a whole scale", sx));
    if (sx <= 1 && sy <= 1)
        notes.push_back("not larger than the original: QoR Core draws an HD image only when it's bigger");

    const std::size_t pixelCount = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if (!file.materialMask.empty()) {
        out.materials = readMaskPng(file.materialMask, out.width, out.height, maskScaleOf(file));
    } else if (!bagImage.materials.empty() && bagImage.width > 0 && bagImage.height > 0 &&
               bagImage.materials.size() ==
                   static_cast<std::size_t>(bagImage.width) * static_cast<std::size_t>(bagImage.height)) {
        out.materials = enlargedMask(bagImage, out.width, out.height);
        notes.push_back("no material mask beside the PNG: the original's enlarged");
    }
    if (!out.materials.empty()) {
        for (std::size_t i = 0; i < pixelCount; ++i)
            if (out.pixels[i * 4 + 3] == 0)
                out.materials[i] = 0;
        if (std::all_of(out.materials.begin(), out.materials.end(), [](std::uint8_t c) { return c == 0; }))
            out.materials.clear();
    }

    if (out.type == kTileEdge) {
        std::vector<std::uint8_t> solid(pixelCount);
        for (std::size_t i = 0; i < pixelCount; ++i)
            solid[i] = out.pixels[i * 4 + 3] >= 128 ? 1 : 0;
        qor::video::spreadColour(out.pixels, solid, out.width, out.height);
    }
    return out;
}

} // namespace videotools
