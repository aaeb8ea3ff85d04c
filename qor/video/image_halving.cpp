#include "qor/video/image_halving.h"

#include <cstddef>

namespace qor::video {

std::vector<std::uint8_t> halveRgba(const std::vector<std::uint8_t>& src, int w, int h) {
    const int nw = (w + 1) / 2, nh = (h + 1) / 2;
    std::vector<std::uint8_t> out(std::size_t(nw) * std::size_t(nh) * 4);
    const std::size_t pitch = std::size_t(w) * 4;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            std::uint64_t colour[3] = {0, 0, 0};
            std::uint64_t alpha = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    if (sx >= w || sy >= h)
                        continue;
                    const std::uint8_t* p = src.data() + std::size_t(sy) * pitch + std::size_t(sx) * 4;
                    for (int c = 0; c < 3; ++c)
                        colour[c] += std::uint64_t(p[c]) * p[3];
                    alpha += p[3];
                    ++n;
                }
            std::uint8_t* q = out.data() + (std::size_t(y) * std::size_t(nw) + std::size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                q[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha);
            q[3] = static_cast<std::uint8_t>((alpha + n / 2) / n);
        }
    return out;
}

} // namespace qor::video
