// Preparing an HD pack image for upload: the level chain (averaged on the CPU
// for RGBA, as stored for BC7) in the form the request's kind asks for. Pure:
// runs on any thread.
#include "qorsdl/src/draw/image_decoder.h"
#include "qorsdl/src/draw/recolouring.h"

#include "qor/video/image_halving.h"
#include "qor/video/pack_format.h"

#include <SDL3/SDL.h>

#include <utility>

namespace qorsdl {
namespace {

constexpr int kMaxPlanes = 5;
constexpr int kMinLevelSide = 16;

std::uint64_t pixelCount(std::int32_t w, std::int32_t h) {
    return std::uint64_t(static_cast<std::uint32_t>(w)) * std::uint64_t(static_cast<std::uint32_t>(h));
}

ImagePlane rgbaPlane(std::vector<std::uint8_t> bytes, int width, int height, int pitch) {
    ImagePlane plane;
    plane.format = SDL_PIXELFORMAT_ABGR8888;
    plane.width = width;
    plane.height = height;
    plane.pitch = pitch;
    plane.bytes = std::move(bytes);
    return plane;
}

void prepareRgba(ImageDecoder::Result& result, qor::video::PackImage& image) {
    const int w = image.width, h = image.height;
    if (w < 1 || h < 1 || image.pixels.size() != pixelCount(w, h) * 4)
        return;
    const bool material = result.kind == ImageDecoder::Material;
    std::vector<std::uint8_t> rgba = std::move(image.pixels);
    std::vector<std::uint8_t> classes;
    switch (result.kind) {
        case ImageDecoder::Plain:
            break;
        case ImageDecoder::Tinted: {
            const unsigned cr = (result.colour >> 16) & 0xFF, cg = (result.colour >> 8) & 0xFF,
                           cb = result.colour & 0xFF;
            for (std::size_t i = 0; i < rgba.size(); i += 4) {
                const unsigned g =
                    (unsigned(rgba[i]) * 76 + unsigned(rgba[i + 1]) * 150 + unsigned(rgba[i + 2]) * 28) >> 8;
                rgba[i] = static_cast<std::uint8_t>((cr * g) >> 8);
                rgba[i + 1] = static_cast<std::uint8_t>((cg * g) >> 8);
                rgba[i + 2] = static_cast<std::uint8_t>((cb * g) >> 8);
            }
            break;
        }
        case ImageDecoder::Recoloured:
            if (image.materials.size() != pixelCount(w, h))
                return;
            tintPixels(rgba.data(), image.materials.data(), pixelCount(w, h), result.colourSet);
            break;
        case ImageDecoder::Material:
            if (image.materials.size() != pixelCount(w, h))
                return;
            classes = std::move(image.materials);
            break;
        default:
            return;
    }
    int lw = w, lh = h;
    // Each level is made from the one before; the plain kinds keep their
    // RGBA in the planes themselves, Material beside its double-width layout.
    auto append = [&] {
        if (material)
            result.planes.push_back(rgbaPlane(materialImage(rgba.data(), classes.data(), lw, lh), lw * 2, lh, lw * 8));
        else
            result.planes.push_back(rgbaPlane(std::move(rgba), lw, lh, lw * 4));
    };
    append();
    while (static_cast<int>(result.planes.size()) < kMaxPlanes && lw >= kMinLevelSide && lh >= kMinLevelSide) {
        std::vector<std::uint8_t> next = qor::video::halveRgba(material ? rgba : result.planes.back().bytes, lw, lh);
        if (material)
            classes = halveClasses(classes, lw, lh);
        rgba = std::move(next);
        lw = (lw + 1) / 2;
        lh = (lh + 1) / 2;
        append();
    }
    result.hasImage = true;
}

void prepareBc7(ImageDecoder::Result& result, qor::video::PackImage& image) {
    const bool material = result.kind == ImageDecoder::Material;
    if (result.kind != ImageDecoder::Plain && !material)
        return;
    const int w = image.width, h = image.height;
    if (w < 1 || h < 1)
        return;
    if (material && image.materials.size() != pixelCount(w, h))
        return;
    const auto layout = qor::video::bc7LevelLayout(w, h, static_cast<int>(image.bc7Levels.size()));
    if (layout.size() != image.bc7Levels.size())
        return;
    // Levels whose bytes are not what their size calls for give no image,
    // never a short upload.
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (image.bc7Levels[i].size() != layout[i].size)
            return;
    std::vector<std::uint8_t> classes = material ? std::move(image.materials) : std::vector<std::uint8_t>{};
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const auto& level = layout[i];
        ImagePlane plane;
        plane.format = SDL_PIXELFORMAT_ABGR8888;
        plane.width = level.width;
        plane.height = level.height;
        plane.pitch = level.paddedWidth / 4 * 16;
        plane.bytes = std::move(image.bc7Levels[i]);
        plane.blockCompressed = true;
        result.planes.push_back(std::move(plane));
        if (material) {
            if (i > 0)
                classes = halveClasses(classes, layout[i - 1].width, layout[i - 1].height);
            result.materialPlanes.push_back(classes);
        }
        if (i >= 4 || level.width < kMinLevelSide || level.height < kMinLevelSide)
            break;
    }
    result.hasImage = !result.planes.empty();
}

} // namespace

std::vector<std::uint8_t> halveClasses(const std::vector<std::uint8_t>& classes, int width, int height) {
    if (width < 1 || height < 1)
        return {};
    const int nw = (width + 1) / 2, nh = (height + 1) / 2;
    std::vector<std::uint8_t> out(pixelCount(nw, nh), 0);
    if (classes.size() != pixelCount(width, height))
        return out;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            out[std::size_t(y) * std::size_t(nw) + std::size_t(x)] =
                classes[std::size_t(2 * y) * std::size_t(width) + std::size_t(2 * x)];
    return out;
}

ImageDecoder::Result prepareImage(const ImageDecoder::Request& request, std::optional<qor::video::PackImage> image) {
    ImageDecoder::Result result;
    result.kind = request.kind;
    result.slot = request.slot;
    result.colour = request.colour;
    result.colourSet = request.colourSet;
    result.name = request.name;
    result.function = request.function;
    result.width = request.width;
    result.height = request.height;
    result.flag = request.flag;
    result.keepBc7 = request.keepBc7;
    if (!image)
        return result;
    result.sizes[0] = static_cast<float>(image->sourceWidth);
    result.sizes[1] = static_cast<float>(image->sourceHeight);
    result.sizes[2] = static_cast<float>(image->offsetX);
    result.sizes[3] = static_cast<float>(image->offsetY);
    result.imageName = image->name;
    if (request.kind == ImageDecoder::Raw) {
        result.rawImage = std::move(image);
        result.hasImage = true;
        return result;
    }
    if (!image->pixels.empty() || image->bc7Levels.empty())
        prepareRgba(result, *image);
    else
        prepareBc7(result, *image);
    if (!result.hasImage) {
        result.planes.clear();
        result.materialPlanes.clear();
    }
    return result;
}

} // namespace qorsdl
