// The wall pass: wall pieces near the eye become thick upright walls,
// joined at shared points, capped at free ends, raised to the height
// measured from their own picture and textured with it (composed with the
// pictures of the neighbours that join it).
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/view3d/view3d.h"

#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr int kArms[11] = {9, 6, 15, 11, 7, 13, 14, 3, 5, 12, 10};

std::uint16_t wallKey(int x, int y) {
    return static_cast<std::uint16_t>(((x & 0xFF) << 8) | (y & 0xFF));
}

std::uint64_t roundedPoint(float x, float y) {
    const auto rx = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x)));
    const auto ry = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(y)));
    return std::uint64_t{rx} << 32 | ry;
}

int octant(float dx, float dy) {
    return static_cast<int>(std::lround(std::atan2(dy, dx) / (3.14159265f / 4))) & 7;
}

struct Piece {
    const qor::video::DecodedImage* image = nullptr;
    std::int32_t id = 0;
    int left = 0, top = 0;
    int cellX = 0, cellY = 0;
};

} // namespace

std::vector<View3D::PieceSegment> View3D::wallSegmentsOf(int cellX, int cellY, int shape) {
    PieceSegment pieces[4];
    const int n = wallSegmentsInto(cellX, cellY, shape, pieces);
    return {pieces, pieces + n};
}

int View3D::wallSegmentsInto(int cellX, int cellY, int shape, PieceSegment* out) {
    int n = 0;
    const float x = 23.0f * static_cast<float>(cellX), y = 23.0f * static_cast<float>(cellY);
    if (shape >= 0 && shape <= 10) {
        const float cx = x + 11.5f, cy = y + 11.5f;
        const int arms = kArms[shape];
        const float corners[4][2] = {{x + 23, y}, {x, y}, {x + 23, y + 23}, {x, y + 23}};
        for (int bit = 0; bit < 4; ++bit)
            if (arms & (1 << bit))
                out[n++] = {cx, cy, corners[bit][0], corners[bit][1], false};
        return n;
    }
    if (shape == 11)
        out[n++] = {x + 13, y + 10, x + 23, y, true};
    else if (shape == 12 || shape == 13)
        out[n++] = {x + 13, y + 13, x + 23, y + 23, true};
    else if (shape == 14)
        out[n++] = {x, y + 23, x + 10, y + 13, true};
    return n;
}

const qor::things::WallImage* View3D::wallImage(const Frame& frame, const qor::map::Wall& wall) const {
    const auto& defs = frame.mapView->things_.walls;
    if (wall.material >= defs.size())
        return nullptr;
    const auto& def = defs[wall.material];
    const int shape = wall.facing & 0x7F;
    if ((shape == 0 || shape == 1) && frame.mapView->windowWalls_.count(wallKey(wall.x, wall.y))) {
        const auto& list = def.directions[static_cast<std::size_t>(shape + 11)];
        if (list.empty())
            return nullptr;
        return &list[wall.variant < list.size() ? wall.variant : 0][0];
    }
    if (shape >= 15)
        return nullptr;
    const auto& list = def.directions[static_cast<std::size_t>(shape)];
    if (wall.variant >= list.size())
        return nullptr;
    return &list[wall.variant][0];
}

float View3D::wallHeight(const Frame& frame, std::uint8_t definition) {
    if (auto found = wallHeights.find(definition); found != wallHeights.end())
        return found->second;
    float height = 60;
    const auto& defs = frame.mapView->things_.walls;
    std::string name;
    if (definition < defs.size()) {
        const auto& def = defs[definition];
        name = def.name;
        if (!def.directions[1].empty() && frame.sprites) {
            const auto& entry = def.directions[1][0][0];
            const auto* image = frame.sprites->decodeImage(frame.sprites->indexOf(entry.image));
            if (image && image->width > 0 && image->height > 0 &&
                image->pixels.size() >= static_cast<std::size_t>(image->width) * image->height * 4) {
                const float columnAt = 11.5f - static_cast<float>(entry.offsetX - 50 + image->offsetX);
                const int c = columnAt > -1 && columnAt < 2147483520.0f ? static_cast<int>(columnAt) : -1;
                if (c >= 0 && c < image->width)
                    for (int i = 0; i < image->height; ++i)
                        if (image->pixels[(static_cast<std::size_t>(i) * image->width + c) * 4 + 3] != 0) {
                            const float h = 11.5f - static_cast<float>(-72 - entry.offsetY + image->offsetY + i) - 4;
                            height = std::clamp(h, 24.0f, 160.0f);
                            break;
                        }
            }
        }
    }
    wallHeights[definition] = height;
    SDL_Log("view3d: wall %s stands %.0f high", name.c_str(), static_cast<double>(height));
    return height;
}

Sprite* View3D::wallSprite(const Frame& frame, const qor::map::Wall& wall, const NearWalls& near, float& left,
                           float& top) {
    SpriteCache& cache = *frame.sprites;
    const qor::things::WallImage* entry = wallImage(frame, wall);
    if (!entry)
        return nullptr;
    const int id = cache.indexOf(entry->image);
    const auto* own = cache.decodeImage(id);
    if (!own || own->width <= 0 || own->height <= 0) {
        Sprite* plain = cache.get(id);
        if (!plain)
            return nullptr;
        left = 23.0f * wall.x - 50 + static_cast<float>(entry->offsetX) + plain->offsetX;
        top = 23.0f * wall.y - 72 - static_cast<float>(entry->offsetY) + plain->offsetY;
        return plain;
    }
    auto pieceOf = [](const qor::map::Wall& w, const qor::things::WallImage& e, const qor::video::DecodedImage* image,
                      int imageId) {
        return Piece{
            image, imageId, 23 * w.x - 50 + e.offsetX + image->offsetX, 23 * w.y - 72 - e.offsetY + image->offsetY,
            w.x,   w.y};
    };
    std::vector<Piece> pieces{pieceOf(wall, *entry, own, id)};
    const int shape = wall.facing & 0x7F;
    if (shape <= 10) {
        static constexpr int dx[4] = {1, -1, 1, -1}, dy[4] = {-1, -1, 1, 1}, meets[4] = {8, 4, 2, 1};
        const int arms = kArms[shape];
        for (int bit = 0; bit < 4; ++bit) {
            if (!(arms & (1 << bit)))
                continue;
            auto found = near.find(wallKey(wall.x + dx[bit], wall.y + dy[bit]));
            if (found == near.end())
                continue;
            const qor::map::Wall& other = *found->second;
            const int otherShape = other.facing & 0x7F;
            if (otherShape > 10 || !(kArms[otherShape] & meets[bit]))
                continue;
            const qor::things::WallImage* otherEntry = wallImage(frame, other);
            if (!otherEntry)
                continue;
            const int otherId = cache.indexOf(otherEntry->image);
            const auto* image = cache.decodeImage(otherId);
            if (!image || image->width <= 0 || image->height <= 0)
                continue;
            pieces.push_back(pieceOf(other, *otherEntry, image, otherId));
        }
    }
    if (pieces.size() == 1) {
        left = static_cast<float>(pieces[0].left);
        top = static_cast<float>(pieces[0].top);
        return cache.get(id);
    }
    int x0 = pieces[0].left, y0 = pieces[0].top, x1 = x0 + own->width, y1 = y0 + own->height;
    std::string key = fmt::format("view3d-wall:{}", id);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        key += fmt::format(":{}@{},{}", p.id, p.left - pieces[0].left, p.top - pieces[0].top);
        x0 = std::min(x0, p.left);
        y0 = std::min(y0, p.top);
        x1 = std::max(x1, p.left + p.image->width);
        y1 = std::max(y1, p.top + p.image->height);
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.cellY != b.cellY ? a.cellY < b.cellY : a.cellX < b.cellX;
    });
    const int width = x1 - x0, height = y1 - y0;
    left = static_cast<float>(x0);
    top = static_cast<float>(y0);
    return cache.composite(
        key, width, height,
        [pieces, x0, y0, width, height] {
            SpriteCache::Pixels out(static_cast<std::size_t>(width) * height * 4, 0);
            for (const Piece& p : pieces) {
                const auto& img = *p.image;
                if (img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 4)
                    continue;
                for (int y = 0; y < img.height; ++y)
                    for (int x = 0; x < img.width; ++x) {
                        const std::uint8_t* src = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
                        if (src[3] == 0)
                            continue;
                        const int ox = p.left - x0 + x, oy = p.top - y0 + y;
                        std::copy(src, src + 4, &out[(static_cast<std::size_t>(oy) * width + ox) * 4]);
                    }
            }
            return out;
        },
        false, nullptr);
}

void View3D::buildWalls(const Frame& frame) {
    wallSegments.clear();
    bucketsStale_ = true;
    if (!frame.mapView || !frame.sprites)
        return;
    MapView& view = *frame.mapView;
    // The per-frame maps keep their buckets from frame to frame.
    NearWalls& near = nearWalls_;
    auto& points = wallPoints_;
    auto& walls = passWalls_;
    near.clear();
    points.clear();
    walls.clear();
    PieceSegment pieces[4];
    for (const qor::map::Wall& wall : view.walls_) {
        const float cx = 23.0f * wall.x + 11.5f, cy = 23.0f * wall.y + 11.5f;
        if (!(groundDistance(cx, cy) <= 800))
            continue;
        near[wallKey(wall.x, wall.y)] = &wall;
        walls.push_back(&wall);
        const int n = wallSegmentsInto(wall.x, wall.y, wall.facing & 0x7F, pieces);
        for (int i = 0; i < n; ++i) {
            const PieceSegment& s = pieces[i];
            PointUse& start = points[roundedPoint(s.x0, s.y0)];
            if (s.ownStart)
                ++start.ends;
            start.leaving |= static_cast<std::uint8_t>(1 << octant(s.x1 - s.x0, s.y1 - s.y0));
            PointUse& end = points[roundedPoint(s.x1, s.y1)];
            ++end.ends;
            end.leaving |= static_cast<std::uint8_t>(1 << octant(s.x0 - s.x1, s.y0 - s.y1));
        }
    }
    auto endsAt = [&](float x, float y) {
        auto found = points.find(roundedPoint(x, y));
        return found == points.end() ? 0 : found->second.ends;
    };
    auto leaves = [&](float x, float y, int oct) {
        auto found = points.find(roundedPoint(x, y));
        return found != points.end() && (found->second.leaving & (1 << (oct & 7))) != 0;
    };
    const float rise = std::tan(pitch);
    for (const qor::map::Wall* w : walls) {
        const qor::map::Wall& wall = *w;
        if (wall.material >= view.things_.walls.size())
            continue;
        float left = 0, top = 0;
        Sprite* sprite = wallSprite(frame, wall, near, left, top);
        if (!sprite || !sprite->texture)
            continue;
        const float measured = wallHeight(frame, wall.material);
        const float height = (1 + wallScale) * measured;
        const float cx = 23.0f * wall.x + 11.5f, cy = 23.0f * wall.y + 11.5f;
        if ((cx - eye[0]) * forward[0] + (cy - eye[1]) * forward[1] > -30)
            view.drawnWalls_.set(wallKey(wall.x, wall.y));
        const int n = wallSegmentsInto(wall.x, wall.y, wall.facing & 0x7F, pieces);
        for (int i = 0; i < n; ++i) {
            const PieceSegment& s = pieces[i];
            const float length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
            if (!(length >= 0.5f))
                continue;
            const float dx = (s.x1 - s.x0) / length, dy = (s.y1 - s.y0) / length;
            const int own = octant(dx, dy);
            float Sx = s.x0, Sy = s.y0, Ex = s.x1, Ey = s.y1;
            if (!s.ownStart && !leaves(s.x0, s.y0, own + 4)) {
                Sx -= 3 * dx;
                Sy -= 3 * dy;
            }
            const int endCount = endsAt(s.x1, s.y1);
            if (endCount >= 2 && !leaves(s.x1, s.y1, own)) {
                Ex += 3 * dx;
                Ey += 3 * dy;
            }
            wallSegments.push_back({Sx, Sy, Ex, Ey, height});
            const float ox = 3 * dy, oy = -3 * dx;
            wallQuad(sprite, frame.light, left, top, Sx + ox, Sy + oy, Ex + ox, Ey + oy, Sx, Sy, Ex, Ey, measured);
            wallQuad(sprite, frame.light, left, top, Ex - ox, Ey - oy, Sx - ox, Sy - oy, Ex, Ey, Sx, Sy, measured);
            if (endCount < 2)
                wallQuad(sprite, frame.light, left, top, Ex + ox, Ey + oy, Ex - ox, Ey - oy, Ex, Ey, Ex, Ey, measured);
            if (s.ownStart && endsAt(s.x0, s.y0) == 1)
                wallQuad(sprite, frame.light, left, top, Sx - ox, Sy - oy, Sx + ox, Sy + oy, Sx, Sy, Sx, Sy, measured);
            const RayHit hit = rayHit(Sx, Sy, Ex, Ey);
            const float at = rise * hit.t + eyeHeight;
            if (hit.hit && hit.t > 2 && hit.t < pickDistance && hit.s >= 0 && hit.s <= 1 && at >= 0 && at <= height) {
                pickDistance = hit.t;
                pickFound = 1;
                pickIsThing = 0;
                pickPoint = {Sx + (Ex - Sx) * hit.s, Sy + (Ey - Sy) * hit.s};
            }
        }
    }
}

} // namespace qorsdl
