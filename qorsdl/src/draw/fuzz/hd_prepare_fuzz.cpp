// HD image preparation over pack images made from the input: every kind,
// sizes that may not match their planes, colour classes and BC7 levels of any
// length. No crash; a result with an image has planes that fit their sizes,
// one without has none.

#include "qorsdl/src/draw/image_decoder.h"

#include "qor/video/pack_format.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

void check(const qorsdl::ImageDecoder::Result& r) {
    if (!r.hasImage) {
        if (!r.planes.empty() || !r.materialPlanes.empty())
            __builtin_trap();
        return;
    }
    if (r.kind == qorsdl::ImageDecoder::Raw) {
        if (!r.rawImage)
            __builtin_trap();
        return;
    }
    if (r.planes.empty() || r.planes.size() > 5)
        __builtin_trap();
    for (const auto& p : r.planes) {
        if (p.width < 1 || p.height < 1)
            __builtin_trap();
        if (p.blockCompressed) {
            const std::uint64_t rows = (std::uint64_t(p.height) + 3) / 4;
            if (p.pitch != (p.width + 3) / 4 * 16 || p.bytes.size() != rows * std::uint64_t(p.pitch))
                __builtin_trap();
        } else if (p.pitch != p.width * 4 || p.bytes.size() != std::uint64_t(p.pitch) * std::uint64_t(p.height)) {
            __builtin_trap();
        }
    }
    if (!r.materialPlanes.empty() && r.materialPlanes.size() != r.planes.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    qorsdl::ImageDecoder::Request request;
    request.kind = static_cast<std::uint8_t>(in.byte() % 7);
    request.colour = std::uint32_t(in.byte()) << 16 | std::uint32_t(in.byte()) << 8 | in.byte();
    for (auto& b : request.colourSet.bytes)
        b = in.byte();
    qor::video::PackImage image;
    const std::uint8_t shape = in.byte();
    image.width = static_cast<std::int32_t>(in.byte() % 80) - (shape & 1 ? 3 : 0);
    image.height = static_cast<std::int32_t>(in.byte() % 80);
    image.sourceWidth = in.byte();
    image.sourceHeight = in.byte();
    const std::int64_t pixels = std::int64_t(image.width) * image.height;
    const int skew = static_cast<int>(in.byte() % 5) - 2; // planes a little off their size
    const bool bc7 = shape & 2;
    if (!bc7 && pixels > 0)
        image.pixels.assign(static_cast<std::size_t>(std::max<std::int64_t>(pixels * 4 + skew, 0)), 0);
    if ((shape & 4) && pixels > 0)
        image.materials.assign(static_cast<std::size_t>(std::max<std::int64_t>(pixels + (shape & 8 ? skew : 0), 0)), 0);
    if (bc7 && image.width > 0 && image.height > 0) {
        const int levels = in.byte() % 10;
        for (const auto& l : qor::video::bc7LevelLayout(image.width, image.height, levels))
            image.bc7Levels.emplace_back(
                static_cast<std::size_t>(l.size) + (shape & 16 ? std::size_t(in.byte() % 3) : 0), std::uint8_t{0});
    }
    // The rest of the input fills the planes.
    for (auto* plane : {&image.pixels, &image.materials})
        for (auto& b : *plane)
            b = in.byte();
    for (auto& level : image.bc7Levels)
        for (auto& b : level)
            b = in.byte();
    check(qorsdl::prepareImage(request, (shape & 32) ? std::nullopt : std::optional(std::move(image))));
    return 0;
}
