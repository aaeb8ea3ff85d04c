#include "modes/mapgen/room.h"

#include <algorithm>

namespace qor::mapgen {

namespace {

std::int32_t to32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The cell at (u, v) along the two diagonals: the centre's colour.
void addAt(CellSet& set, const Blob& b, std::int64_t u, std::int64_t v) {
    set.add(b.x + u + v, b.y + u - v);
}

Cell at(const Blob& b, std::int64_t u, std::int64_t v) {
    return {to32(b.x + u + v), to32(b.y + u - v)};
}

void paintHall(CellSet& set, const Blob& b, std::int64_t a, std::int64_t bb) {
    for (std::int64_t u = -a; u <= a; ++u)
        for (std::int64_t v = -bb; v <= bb; ++v)
            addAt(set, b, u, v);
}

void paintDiamond(CellSet& set, std::int64_t x, std::int64_t y, std::int64_t r) {
    for (std::int64_t i = -r; i <= r; ++i) {
        const std::int64_t span = r - (i < 0 ? -i : i);
        for (std::int64_t j = -span; j <= span; ++j)
            if ((i + j) % 2 == 0)
                set.add(x + j, y + i);
    }
}

} // namespace

Blob makeRoom(Mt19937& rng, std::int32_t x, std::int32_t y, std::int32_t radius, std::uint8_t shape) {
    Blob room;
    room.x = x;
    room.y = y;
    room.radius = radius;
    room.shape = shape;
    const std::int64_t h = radius <= 5 ? 2 : radius / 2;
    auto sized = [&](std::int64_t c) {
        const bool even = rng.next() % 2 == 0;
        room.a = to32(even ? c : h);
        room.b = to32(even ? h : c);
        room.radius = to32(2 * std::max<std::int64_t>(room.a, room.b));
    };
    switch (shape) {
        case kHall: {
            const std::uint64_t d = rng.next();
            sized(2 + static_cast<std::int64_t>(d % static_cast<std::uint64_t>(h - 1)));
            break;
        }
        case kCross:
            room.a = to32(h);
            room.b = static_cast<std::int32_t>(1 + rng.next() % 2);
            room.radius = to32(2 * h);
            break;
        case kRing:
        case kPillars: {
            const std::uint64_t d = rng.next();
            sized(std::max<std::int64_t>(h - static_cast<std::int64_t>(d % 2), shape == kRing ? 5 : 4));
            break;
        }
        case kCavern:
            room.seed = static_cast<std::uint32_t>(rng.next());
            break;
        default:
            break;
    }
    return room;
}

std::vector<Blob> cavernBlobs(const Blob& cavern) {
    Mt19937 rng;
    rng.seed((std::uint64_t{cavern.seed} * 2246822519u + 11) & 0xFFFFFFFFu);
    const std::int64_t radius = cavern.radius;
    const std::int64_t firstRadius = std::min<std::int64_t>(radius, radius <= 7 ? 3 : radius / 2);
    std::vector<Blob> blobs;
    Blob first;
    first.x = cavern.x;
    first.y = cavern.y;
    first.radius = to32(firstRadius);
    blobs.push_back(first);
    const std::size_t target = 10 + rng.next() % 8;
    const std::int64_t q = radius / 4;
    const std::uint64_t divisor = static_cast<std::uint64_t>(std::max<std::int64_t>(1, q + 1));
    for (int tries = 0; tries < 120 && blobs.size() <= target; ++tries) {
        const Blob parent = blobs[rng.next() % blobs.size()];
        const std::int64_t e = std::max<std::int64_t>(1, parent.radius);
        const auto span = static_cast<std::uint64_t>(2 * e + 1);
        const std::int64_t du = static_cast<std::int64_t>(rng.next() % span) - e;
        const std::int64_t dv = static_cast<std::int64_t>(rng.next() % span) - e;
        if (2 * std::max(du < 0 ? -du : du, dv < 0 ? -dv : dv) > parent.radius)
            continue;
        const std::int64_t cx = std::int64_t{parent.x} + du + dv;
        const std::int64_t cy = std::int64_t{parent.y} + du - dv;
        const std::int64_t r = 2 + static_cast<std::int64_t>(rng.next() % divisor);
        if (manhattan(cavern.x, cavern.y, cx, cy) + r <= radius) {
            Blob sub;
            sub.x = to32(cx);
            sub.y = to32(cy);
            sub.radius = to32(r);
            blobs.push_back(sub);
        }
    }
    return blobs;
}

void paintBlob(const Blob& b, CellSet& set, std::vector<Hole>& holes) {
    const std::int64_t a = b.a, bb = b.b;
    switch (b.shape) {
        case kDiamond:
            paintDiamond(set, b.x, b.y, b.radius);
            break;
        case kHall:
            paintHall(set, b, a, bb);
            break;
        case kCross:
            paintHall(set, b, a, bb);
            paintHall(set, b, bb, a);
            break;
        case kRing: {
            paintHall(set, b, a, bb);
            Hole hole;
            for (std::int64_t u = 3 - a; u <= a - 3; ++u)
                for (std::int64_t v = 3 - bb; v <= bb - 3; ++v)
                    hole.push_back(at(b, u, v));
            holes.push_back(std::move(hole));
            break;
        }
        case kPillars:
            paintHall(set, b, a, bb);
            for (std::int64_t c = 2 - a; c < a - 2; c += 4)
                for (std::int64_t e = 2 - bb; e < bb - 2; e += 4)
                    holes.push_back({at(b, c, e), at(b, c + 1, e), at(b, c, e + 1), at(b, c + 1, e + 1)});
            break;
        case kCavern:
            for (const Blob& sub : cavernBlobs(b))
                paintDiamond(set, sub.x, sub.y, sub.radius);
            break;
        default:
            break;
    }
}

void closeHoles(CellSet& floor, const std::vector<Hole>& holes, const CellSet& nearWays, Cell keep,
                std::int64_t keepRadius) {
    for (const Hole& hole : holes) {
        const bool kept = std::any_of(hole.begin(), hole.end(), [&](Cell c) {
            return nearWays.has(c) || manhattan(c.x, c.y, keep.x, keep.y) <= keepRadius;
        });
        if (!kept)
            for (const Cell c : hole)
                floor.remove(c);
    }
}

bool fillPinholes(CellSet& floor) {
    std::vector<Cell> gathered;
    floor.forEach([&](Cell c) {
        for (const Step& s : kSides) {
            const std::int64_t nx = std::int64_t{c.x} + s.dx, ny = std::int64_t{c.y} + s.dy;
            if (inGrid(nx, ny) && !floor.has(nx, ny) && floor.sidesIn(nx, ny))
                gathered.push_back({static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)});
        }
    });
    bool added = false;
    for (const Cell c : gathered)
        added = floor.add(c) || added;
    return added;
}

} // namespace qor::mapgen
