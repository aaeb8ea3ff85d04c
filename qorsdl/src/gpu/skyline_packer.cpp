#include "qorsdl/src/gpu/skyline_packer.h"

#include <algorithm>
#include <limits>

namespace qorsdl {

std::optional<SkylinePosition> skylineFit(std::vector<SkylineNode>& skyline, std::int32_t pageW, std::int32_t pageH,
                                          std::int32_t w, std::int32_t h) {
    if (w <= 0 || h <= 0 || w > pageW || h > pageH || skyline.empty())
        return std::nullopt;
    const std::size_t n = skyline.size();
    std::size_t best = n, bestLast = n;
    std::int64_t bestY = std::numeric_limits<std::int64_t>::max(), bestWaste = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = skyline[i].x;
        if (x + w > pageW)
            break; // later nodes lie further right
        std::int64_t y = 0;
        std::size_t last = i;
        for (std::size_t j = i; j < n && skyline[j].x < x + w; ++j) {
            y = std::max<std::int64_t>(y, skyline[j].y);
            last = j;
        }
        if (y + h > pageH || y > bestY)
            continue;
        std::int64_t waste = 0;
        for (std::size_t j = i; j <= last; ++j) {
            const std::int64_t end = j + 1 < n ? skyline[j + 1].x : pageW;
            const std::int64_t covered = std::min<std::int64_t>(end, x + w) - std::max<std::int64_t>(skyline[j].x, x);
            waste += (y - skyline[j].y) * covered;
        }
        if (y < bestY || waste < bestWaste) {
            best = i;
            bestLast = last;
            bestY = y;
            bestWaste = waste;
        }
    }
    if (best == n)
        return std::nullopt;
    const std::int32_t x = skyline[best].x;
    const std::int32_t y = static_cast<std::int32_t>(bestY);
    const std::int32_t lastY = skyline[bestLast].y;
    const std::int32_t nextX = bestLast + 1 < n ? skyline[bestLast + 1].x : pageW;
    std::vector<SkylineNode> replaced{{x, y + h}};
    if (x + w < nextX)
        replaced.push_back({x + w, lastY});
    skyline.erase(skyline.begin() + static_cast<std::ptrdiff_t>(best),
                  skyline.begin() + static_cast<std::ptrdiff_t>(bestLast) + 1);
    skyline.insert(skyline.begin() + static_cast<std::ptrdiff_t>(best), replaced.begin(), replaced.end());
    // A node at its left neighbour's height is part of that neighbour.
    for (std::size_t i = 1; i < skyline.size();)
        if (skyline[i].y == skyline[i - 1].y)
            skyline.erase(skyline.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    return SkylinePosition{x, y};
}

bool skylineFull(const std::vector<SkylineNode>& skyline, std::int32_t pageH) {
    const std::int32_t limit = pageH - pageH / 8;
    return std::all_of(skyline.begin(), skyline.end(), [&](const SkylineNode& node) { return node.y >= limit; });
}

} // namespace qorsdl
