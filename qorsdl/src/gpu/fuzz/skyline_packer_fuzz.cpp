// The skyline packer against hostile sizes (HD packs are user and mod
// files): rectangles never overlap or leave the page, the skyline stays
// sorted, and a refused rectangle changes nothing.
#include "qorsdl/src/gpu/skyline_packer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Rect {
    std::int32_t x, y, w, h;
};

std::int32_t take(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t v = 0;
    for (int i = 0; i < 2 && size > 0; ++i, --size)
        v = v << 8 | *data++;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int32_t pageW = take(data, size) % 512 + 1;
    const std::int32_t pageH = take(data, size) % 512 + 1;
    std::vector<qorsdl::SkylineNode> sky{{0, 0}};
    std::vector<Rect> placed;
    while (size >= 2) {
        // Sizes from -8 to 503: empty and negative ones too.
        const std::int32_t w = static_cast<std::int32_t>(*data++ % 256) * 2 - 8 + (size & 1);
        const std::int32_t h = static_cast<std::int32_t>(*data++ % 256) * 2 - 8;
        size -= 2;
        const auto before = sky;
        const auto at = qorsdl::skylineFit(sky, pageW, pageH, w, h);
        if (!at) {
            if (sky != before)
                std::abort();
            continue;
        }
        const Rect r{at->x, at->y, w, h};
        if (w <= 0 || h <= 0 || r.x < 0 || r.y < 0 || r.x + w > pageW || r.y + h > pageH)
            std::abort();
        for (const Rect& o : placed)
            if (r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                std::abort();
        placed.push_back(r);
        if (sky.empty() || sky.front().x != 0)
            std::abort();
        for (std::size_t i = 1; i < sky.size(); ++i)
            if (sky[i].x <= sky[i - 1].x || sky[i].y == sky[i - 1].y || sky[i].x >= pageW)
                std::abort();
    }
    return 0;
}
