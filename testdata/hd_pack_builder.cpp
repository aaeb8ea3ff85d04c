#include "testdata/hd_pack_builder.h"

#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_format.h"

#include <algorithm>

namespace qor::testdata {
namespace {

std::vector<std::uint8_t> scalePlane(const std::vector<std::uint8_t>& plane, int width, int height, int bytes,
                                     int scale) {
    if (plane.empty())
        return {};
    const std::size_t w = std::size_t(width) * std::size_t(scale);
    std::vector<std::uint8_t> out(w * std::size_t(height) * std::size_t(scale) * std::size_t(bytes));
    for (std::size_t y = 0; y < std::size_t(height) * std::size_t(scale); ++y)
        for (std::size_t x = 0; x < w; ++x)
            std::copy_n(plane.data() + ((y / std::size_t(scale)) * std::size_t(width) + x / std::size_t(scale)) *
                                           std::size_t(bytes),
                        bytes, out.data() + (y * w + x) * std::size_t(bytes));
    return out;
}

// One BC7 block of mode 6 whose every pixel is the colour: both end points
// the colour (seven bits and a shared low bit each), every index 0.
void solidBlock(const std::uint8_t* rgba, std::uint8_t* block) {
    std::fill_n(block, 16, std::uint8_t{0});
    int bit = 0;
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i, ++bit)
            if ((value >> i) & 1)
                block[bit / 8] = static_cast<std::uint8_t>(block[bit / 8] | (1 << (bit % 8)));
    };
    put(1u << 6, 7); // mode 6
    // The low bit is shared by all four channels of an end point: odd and
    // even channels cannot both be exact, so the alpha's decides.
    const unsigned p = rgba[3] & 1u;
    for (int c = 0; c < 4; ++c) {
        put(rgba[c] >> 1, 7);
        put(rgba[c] >> 1, 7);
    }
    put(p, 1);
    put(p, 1);
}

} // namespace

qor::video::PackImage scaledPackImage(const DrawnImage& image, int scale, std::string name) {
    qor::video::PackImage out;
    out.name = std::move(name);
    out.type = image.type;
    out.headerByte = image.headerByte;
    out.sourceWidth = image.width;
    out.sourceHeight = image.height;
    out.offsetX = image.offsetX;
    out.offsetY = image.offsetY;
    out.width = image.width * scale;
    out.height = image.height * scale;
    out.pixels = scalePlane(image.rgba, image.width, image.height, 4, scale);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const std::uint8_t r = out.pixels[i], g = out.pixels[i + 1], b = out.pixels[i + 2];
        out.pixels[i] = b;
        out.pixels[i + 1] = r;
        out.pixels[i + 2] = g;
    }
    out.materials = scalePlane(image.materials, image.width, image.height, 1, scale);
    out.edgeMask = scalePlane(image.edgeMask, image.width, image.height, 1, scale);
    return out;
}

qor::video::PackImage bc7PackImage(const DrawnImage& image, int scale, std::string name) {
    qor::video::PackImage out = scaledPackImage(image, scale, std::move(name));
    int count = 1;
    for (int w = out.width, h = out.height; w > 1 || h > 1; w = (w + 1) / 2, h = (h + 1) / 2)
        ++count;
    count = std::min(count, 16);
    const auto layout = qor::video::bc7LevelLayout(out.width, out.height, count);
    std::vector<std::uint8_t> level = out.pixels;
    int w = out.width, h = out.height;
    for (const auto& l : layout) {
        std::vector<std::uint8_t> blocks(l.size);
        const int across = l.paddedWidth / 4;
        for (int by = 0; by < l.paddedHeight / 4; ++by)
            for (int bx = 0; bx < across; ++bx) {
                const int x = std::min(bx * 4, w - 1), y = std::min(by * 4, h - 1);
                solidBlock(level.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4,
                           blocks.data() + (std::size_t(by) * std::size_t(across) + std::size_t(bx)) * 16);
            }
        out.bc7Levels.push_back(std::move(blocks));
        // The next level: every other pixel of every other row.
        const int nw = (w + 1) / 2, nh = (h + 1) / 2;
        std::vector<std::uint8_t> next(std::size_t(nw) * std::size_t(nh) * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                std::copy_n(level.data() + (std::size_t(2 * y) * std::size_t(w) + std::size_t(2 * x)) * 4, 4,
                            next.data() + (std::size_t(y) * std::size_t(nw) + std::size_t(x)) * 4);
        level = std::move(next);
        w = nw;
        h = nh;
    }
    out.pixels.clear();
    return out;
}

void writeHdPack(const std::filesystem::path& path, std::uint32_t entryCount, const std::vector<HdSlot>& slots,
                 std::uint32_t sourceCrc) {
    qor::video::ImagePackWriter writer(path, entryCount, 0, sourceCrc);
    for (const HdSlot& s : slots)
        writer.addImage(s.slot, s.image, 1);
    writer.finish();
}

} // namespace qor::testdata
