#include "mapedit/commands/floor_variants.h"

#include <vector>

namespace qor::mapedit {

namespace {

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

// The non-negative remainder.
std::int32_t modulo(std::int64_t r, std::int64_t m) {
    const std::int64_t v = r % m;
    return static_cast<std::int32_t>(v < 0 ? v + m : v);
}

// The block's columns and rows; (0, 0) for an unknown floor.
std::pair<int, int> blockOf(const things::ThingDb& things, std::int32_t floor) {
    if (floor < 0 || static_cast<std::size_t>(floor) >= things.floors.size())
        return {0, 0};
    const things::FloorRecord& f = things.floors[static_cast<std::size_t>(floor)];
    return {f.columns, f.rows};
}

} // namespace

std::uint32_t cellHash(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::uint32_t h = ((a + 0x400u) * 0x9E3779B1u) ^ ((b + 0x400u) * 0x85EBCA77u);
    std::uint32_t m = mix(h);
    h = (c + 0x632BE5ABu) ^ m ^ (m >> 16);
    m = mix(h);
    h = (d * 0xC2B2AE3Du) ^ m ^ (m >> 16);
    m = mix(h);
    return m ^ (m >> 16);
}

std::pair<std::int32_t, std::int32_t> FloorAlignment::offset(std::int32_t floor) const {
    const auto it = offsets.find(floor);
    return it == offsets.end() ? std::pair<std::int32_t, std::int32_t>{0, 0} : it->second;
}

std::int32_t alignedVariant(const FloorAlignment& alignment, const things::ThingDb& things, std::int32_t floor, int x,
                            int y) {
    const auto [w, h] = blockOf(things, floor);
    if (w == 0 || h == 0)
        return 0;
    const auto [ox, oy] = alignment.offset(floor);
    // Truncating division: exact on the lattice, toward zero off it.
    const std::int64_t u = (std::int64_t{x} + y) / 2, v = (std::int64_t{x} - y) / 2;
    const std::int32_t column = modulo(u + ox, w);
    const std::int32_t row = modulo(std::int64_t{oy} - v, h);
    return w * row + column;
}

FloorAlignment floorAlignment(const MapDocument& doc, const things::ThingDb& things) {
    // Votes per floor, keyed by (ox, oy) so that the first of equal counts
    // in key order is the smallest column offset, then row offset.
    std::map<std::int32_t, std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t>> votes;
    for (int y = -1; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2) {
            const map::FloorTile* tile = doc.tileAt(x, y);
            if (!tile)
                continue;
            const auto [w, h] = blockOf(things, tile->tile);
            if (w == 0 || h == 0 || w * h == 1)
                continue;
            const int t = tile->variation;
            if (t >= w * h)
                continue;
            const int row = t / w, column = t % w;
            const int u = (x + y) / 2, v = (x - y) / 2;
            ++votes[tile->tile][{modulo(column - u, w), modulo(row + v, h)}];
        }
    FloorAlignment out;
    for (const auto& [floor, counts] : votes) {
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > best->second)
                best = it;
        out.offsets[floor] = best->first;
    }
    return out;
}

} // namespace qor::mapedit
