#pragma once

// The plain scan that Plot::near's indexed lookup must agree with, for the
// plot tests and the lookup's benchmark.

#include "modes/mapgen/plot.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace qor::mapgen::testing {

// What Plot::near answers, by a scan of every blob below upTo: the first
// nearer (Manhattan) than its radius + width + gap and excused by no filter.
inline std::int64_t nearByScan(const Plot& plot, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t gap,
                               std::int64_t upTo, std::span<const NearFilter> filters = {}) {
    const std::int64_t end = std::min<std::int64_t>(upTo, static_cast<std::int64_t>(plot.count()));
    for (std::int64_t i = 0; i < end; ++i) {
        const Blob& b = plot.blobs()[static_cast<std::size_t>(i)];
        if (qor::mapgen::manhattan(x, y, b.x, b.y) >= b.radius + width + gap)
            continue;
        bool excused = false;
        for (const NearFilter& f : filters)
            excused = excused || ((f.tag < 0 || f.tag == plot.tags()[static_cast<std::size_t>(i)]) &&
                                  qor::mapgen::manhattan(b.x, b.y, f.x, f.y) < f.r);
        if (!excused)
            return i;
    }
    return -1;
}

} // namespace qor::mapgen::testing
