#include "qor/video/colour_spreading.h"

#include <stdexcept>
#include <vector>

namespace qor::video {

void spreadColour(std::span<std::uint8_t> rgba, std::span<const std::uint8_t> known, int width, int height) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("spreadColour: sizes don't match");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (known.size() != count || rgba.size() / 4 != count || rgba.size() % 4 != 0)
        throw std::invalid_argument("spreadColour: sizes don't match");

    std::vector<std::uint8_t> visited(known.begin(), known.end());
    // Breadth-first from all known pixels at once; the queue is a plain array
    // because every pixel enters it at most once.
    std::vector<std::size_t> queue;
    queue.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (visited[i])
            queue.push_back(i);
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t p = queue[head];
        const std::size_t x = p % w;
        const std::size_t y = p / w;
        auto reach = [&](std::size_t q) {
            if (visited[q])
                return;
            visited[q] = 1;
            rgba[q * 4 + 0] = rgba[p * 4 + 0];
            rgba[q * 4 + 1] = rgba[p * 4 + 1];
            rgba[q * 4 + 2] = rgba[p * 4 + 2];
            queue.push_back(q);
        };
        if (x + 1 < w)
            reach(p + 1);
        if (x > 0)
            reach(p - 1);
        if (y + 1 < static_cast<std::size_t>(height))
            reach(p + w);
        if (y > 0)
            reach(p - w);
    }
}

} // namespace qor::video
