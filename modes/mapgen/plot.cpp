#include "modes/mapgen/plot.h"

#include <algorithm>

namespace qor::mapgen {

std::size_t Plot::lay(const Blob& blob, std::int32_t tag) {
    const std::size_t index = blobs_.size();
    blobs_.push_back(blob);
    tags_.push_back(tag);
    Bucket* bucket = &overflow_;
    if (inGrid(blob.x, blob.y)) {
        if (!buckets_)
            buckets_ = std::make_unique<Bucket[]>(kSide * kSide);
        const std::int64_t column = (blob.x - kGridMin) / kBucketCells;
        const std::int64_t row = (blob.y - kGridMin) / kBucketCells;
        bucket = &buckets_[row * kSide + column];
    }
    // A script may lay a negative radius, which a wide enough search still
    // meets: the bucket keeps its true largest.
    bucket->largest = bucket->indices.empty() ? blob.radius : std::max(bucket->largest, blob.radius);
    bucket->indices.push_back(static_cast<std::uint32_t>(index));
    largest_ = std::max(largest_, blob.radius);
    return index;
}

bool Plot::hits(std::size_t i, std::int64_t x, std::int64_t y, std::int64_t reach,
                std::span<const NearFilter> filters) const {
    const Blob& b = blobs_[i];
    if (manhattan(x, y, b.x, b.y) >= b.radius + reach)
        return false;
    for (const NearFilter& f : filters)
        if ((f.tag < 0 || f.tag == tags_[i]) && manhattan(b.x, b.y, f.x, f.y) < f.r)
            return false;
    return true;
}

std::int64_t Plot::searchBucket(const Bucket& bucket, std::int64_t best, std::int64_t x, std::int64_t y,
                                std::int64_t width, std::int64_t gap, std::span<const NearFilter> filters) const {
    // Indices are ascending, so the first hit is the bucket's lowest and the
    // walk ends at the best found so far.
    for (const std::uint32_t i : bucket.indices) {
        if (i >= best)
            break;
        if (hits(i, x, y, width + gap, filters))
            return i;
    }
    return best;
}

std::int64_t Plot::near(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t gap, std::int64_t upTo,
                        std::span<const NearFilter> filters) const {
    const std::int64_t end = std::min<std::int64_t>(upTo, static_cast<std::int64_t>(blobs_.size()));
    if (end <= 0)
        return -1;
    std::int64_t best = end; // one past any answer
    const std::int64_t reach = width + gap + largest_;
    if (buckets_ && reach > 0) {
        // Buckets meeting the square of half-side reach - 1: a centre farther
        // than that (in either axis) is at least reach away.
        const std::int64_t x0 = std::max(x - reach + 1, kGridMin), x1 = std::min(x + reach - 1, kGridMax);
        const std::int64_t y0 = std::max(y - reach + 1, kGridMin), y1 = std::min(y + reach - 1, kGridMax);
        if (x0 <= x1 && y0 <= y1) {
            const std::int64_t c0 = (x0 - kGridMin) / kBucketCells, c1 = (x1 - kGridMin) / kBucketCells;
            const std::int64_t r0 = (y0 - kGridMin) / kBucketCells, r1 = (y1 - kGridMin) / kBucketCells;
            for (std::int64_t row = r0; row <= r1; ++row) {
                const std::int64_t by0 = row * kBucketCells + kGridMin, by1 = by0 + kBucketCells - 1;
                const std::int64_t dy = y < by0 ? by0 - y : (y > by1 ? y - by1 : 0);
                for (std::int64_t column = c0; column <= c1; ++column) {
                    const Bucket& bucket = buckets_[row * kSide + column];
                    if (bucket.indices.empty() || bucket.indices.front() >= best)
                        continue;
                    const std::int64_t bx0 = column * kBucketCells + kGridMin, bx1 = bx0 + kBucketCells - 1;
                    const std::int64_t dx = x < bx0 ? bx0 - x : (x > bx1 ? x - bx1 : 0);
                    // The nearest any centre of the bucket can be.
                    if (dx + dy >= bucket.largest + width + gap)
                        continue;
                    best = searchBucket(bucket, best, x, y, width, gap, filters);
                }
            }
        }
    }
    if (!overflow_.indices.empty())
        best = searchBucket(overflow_, best, x, y, width, gap, filters);
    return best < end ? best : -1;
}

} // namespace qor::mapgen
