// A plot: the rooms and corridor cells of a level as laid, before they
// become cells, with the nearness search that keeps every piece apart.
#pragma once

#include "modes/mapgen/cells.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qor::mapgen {

// A room, or one cell of a corridor with the corridor's half width.
struct Blob {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t radius = 0;
    std::uint8_t shape = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::uint32_t seed = 0;
};

// Excuses a blob whose tag matches (any tag when negative) and whose centre
// lies closer than r to (x, y).
struct NearFilter {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t r = 0;
    std::int32_t tag = 0;
};

constexpr std::int64_t manhattan(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return (ax > bx ? ax - bx : bx - ax) + (ay > by ? ay - by : by - ay);
}
constexpr std::int64_t chebyshev(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t dx = ax > bx ? ax - bx : bx - ax;
    const std::int64_t dy = ay > by ? ay - by : by - ay;
    return dx > dy ? dx : dy;
}

class Plot {
public:
    static constexpr int kSide = 64; // buckets a side, each 8 x 8 cells
    static constexpr int kBucketCells = 8;

    // Appends the blob; its 0-based index.
    std::size_t lay(const Blob& blob, std::int32_t tag);
    std::size_t count() const { return blobs_.size(); }
    const std::vector<Blob>& blobs() const { return blobs_; }
    const std::vector<std::int32_t>& tags() const { return tags_; }

    // The lowest index below min(upTo, count) of a blob near (x, y): closer
    // (Manhattan) than its radius + width + gap, and excused by no filter;
    // -1 when none. Visits only the buckets the reach can meet.
    std::int64_t near(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t gap, std::int64_t upTo,
                      std::span<const NearFilter> filters = {}) const;

private:
    struct Bucket {
        std::vector<std::uint32_t> indices;
        std::int32_t largest = -1; // of its blobs' radii, once it holds any
    };
    bool hits(std::size_t i, std::int64_t x, std::int64_t y, std::int64_t reach,
              std::span<const NearFilter> filters) const;
    // Lowest hit of the bucket below best, or best.
    std::int64_t searchBucket(const Bucket& bucket, std::int64_t best, std::int64_t x, std::int64_t y,
                              std::int64_t width, std::int64_t gap, std::span<const NearFilter> filters) const;

    std::vector<Blob> blobs_;
    std::vector<std::int32_t> tags_;
    std::unique_ptr<Bucket[]> buckets_; // kSide * kSide, made on the first lay
    Bucket overflow_;                   // blobs centred past the grid
    std::int32_t largest_ = 0;
};

// In bounds of the wall grid (10 to 244) less the margin.
constexpr bool inBounds(std::int64_t x, std::int64_t y, std::int64_t margin) {
    return x >= margin + 10 && x <= 244 - margin && y >= margin + 10 && y <= 244 - margin;
}

} // namespace qor::mapgen
