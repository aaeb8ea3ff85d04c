// The thing pass: every thing near the eye as a billboard, a door panel, a
// picture hung on the nearest wall, a block on its footprint or a raised flat
// picture; the solids the client remembers; the scene sprites; and the
// crosshair tests against all of them.
#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/view3d/view3d.h"

#include "client/world.h"
#include "qor/things/thing_type.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

struct ClassBits {
    std::uint32_t pickup = qor::things::classBitsFromText("PICKUP");
    std::uint32_t immobile = qor::things::classBitsFromText("IMMOBILE");
    std::uint32_t monster = qor::things::classBitsFromText("MONSTER");
    std::uint32_t player = qor::things::classBitsFromText("PLAYER");
    std::uint32_t light = qor::things::classBitsFromText("LIGHT");
    std::uint32_t fire = qor::things::classBitsFromText("FIRE");
};

const ClassBits& bits() {
    static const ClassBits b;
    return b;
}

constexpr std::uint32_t kUseableSubclass = 0x80;

std::array<std::uint8_t, 3> bytesOf(std::uint32_t light) {
    return {static_cast<std::uint8_t>(light & 0xFF), static_cast<std::uint8_t>((light >> 8) & 0xFF),
            static_cast<std::uint8_t>((light >> 16) & 0xFF)};
}

struct SmallPickup {
    float x = 0, y = 0;
    std::int32_t image = -1;
};

} // namespace

bool View3D::isSmallPickup(const TypeArt& art) {
    const auto& b = bits();
    return (art.classes & b.pickup) != 0 && (art.classes & (b.immobile | b.monster | b.player)) == 0 && art.zTop <= 30;
}

bool View3D::isBoxSolid(const TypeArt& art) {
    const auto kind = static_cast<int>(art.draw.kind);
    return art.extentIsBox && (art.classes & bits().immobile) != 0 && kind != 3 && kind != 4 && kind != 8 &&
           !art.hanging && art.extentSize[0] >= 8 && art.extentSize[1] >= 8 && !art.below && !art.isShadowOrBridge;
}

bool View3D::liesFlat(const TypeArt& art) {
    return art.below || art.isShadowOrBridge;
}

bool View3D::drawnNear(float x, float y) const {
    for (const auto& p : drawnAt)
        if (std::fabs(p[0] - x) < 3 && std::fabs(p[1] - y) < 3)
            return true;
    return false;
}

View3D::OpaqueRect View3D::opaqueBounds(const Frame& frame, std::int32_t image) {
    if (auto found = opaqueRects.find(image); found != opaqueRects.end())
        return found->second;
    OpaqueRect r;
    const auto* decoded = frame.sprites && image >= 0 ? frame.sprites->decodeImage(image) : nullptr;
    if (decoded && decoded->width > 0 && decoded->height > 0 &&
        decoded->pixels.size() >= static_cast<std::size_t>(decoded->width) * decoded->height * 4) {
        int x0 = decoded->width, y0 = decoded->height, x1 = -1, y1 = -1;
        for (int y = 0; y < decoded->height; ++y)
            for (int x = 0; x < decoded->width; ++x)
                if (decoded->pixels[(static_cast<std::size_t>(y) * decoded->width + x) * 4 + 3] > 16) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        r = x1 < 0 ? OpaqueRect{0, 0, decoded->width, decoded->height} : OpaqueRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    opaqueRects[image] = r;
    return r;
}

float View3D::opaqueBottom(const Frame& frame, std::int32_t image, float top, const Sprite& sprite) {
    const OpaqueRect r = opaqueBounds(frame, image);
    return r.h == 0 ? top + sprite.height : top + static_cast<float>(r.y + r.h);
}

void View3D::doorPanel(const Frame& frame, Sprite* sprite, const MapView::MapObject& o, std::int32_t image, float top,
                       std::pair<int, int> d) {
    const float px = o.x, py = o.y, qx = o.x + static_cast<float>(d.first), qy = o.y + static_cast<float>(d.second);
    const float len = std::hypot(qx - px, qy - py);
    const float ux = (qx - px) / len, uy = (qy - py) / len;
    const float ox = 2 * uy, oy = -2 * ux;
    const float H = (1 + wallScale) * 58;
    const OpaqueRect r = opaqueBounds(frame, image);
    const float picture =
        std::clamp(std::min(qy, o.y) - (top + (r.h > 0 ? static_cast<float>(r.y) : 0)), 20.0f, 150.0f);
    const float vScale = picture / H;
    const float left = o.x - o.art->halfSize[0] + sprite->offsetX;
    verticalQuad(sprite, frame.light, false, left, top, px + ox, py + oy, qx + ox, qy + oy, px, py, qx, qy, H, vScale);
    verticalQuad(sprite, frame.light, false, left, top, qx - ox, qy - oy, px - ox, py - oy, qx, qy, px, py, H, vScale);
    verticalQuad(sprite, frame.light, false, left, top, qx + ox, qy + oy, qx - ox, qy - oy, qx, qy, qx, qy, H, vScale);
    verticalQuad(sprite, frame.light, false, left, top, px - ox, py - oy, px + ox, py + oy, px, py, px, py, H, vScale);
    const RayHit hit = rayHit(px, py, qx, qy);
    const float at = std::tan(pitch) * hit.t + eyeHeight;
    if (hit.hit && hit.t > 2 && hit.t < pickDistance && hit.s >= 0 && hit.s <= 1 && at >= 0 && at <= H) {
        pickDistance = hit.t;
        pickFound = 1;
        pickIsThing = 0;
        pickPoint = {px + (qx - px) * hit.s, py + (qy - py) * hit.s};
    }
}

void View3D::bucketSegments() {
    bucketsStale_ = false;
    bucketedSegments_ = wallSegments.size();
    for (auto& bucket : segmentBuckets_)
        bucket.clear();
    bucketColumns_ = bucketRows_ = 0;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const WallSegment& s : wallSegments) {
        x0 = std::min({x0, s.x0, s.x1});
        y0 = std::min({y0, s.y0, s.y1});
        x1 = std::max({x1, s.x0, s.x1});
        y1 = std::max({y1, s.y0, s.y1});
    }
    // Segments come from walls near the eye: a few thousand units across.
    if (wallSegments.empty() || !(x1 - x0 < 1e5f) || !(y1 - y0 < 1e5f))
        return;
    bucketLeft_ = x0;
    bucketTop_ = y0;
    bucketColumns_ = static_cast<int>((x1 - x0) / 64) + 1;
    bucketRows_ = static_cast<int>((y1 - y0) / 64) + 1;
    segmentBuckets_.resize(static_cast<std::size_t>(bucketColumns_) * bucketRows_);
    for (std::uint32_t i = 0; i < wallSegments.size(); ++i) {
        const WallSegment& s = wallSegments[i];
        const int c0 = static_cast<int>((std::min(s.x0, s.x1) - x0) / 64);
        const int c1 = static_cast<int>((std::max(s.x0, s.x1) - x0) / 64);
        const int r0 = static_cast<int>((std::min(s.y0, s.y1) - y0) / 64);
        const int r1 = static_cast<int>((std::max(s.y0, s.y1) - y0) / 64);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                segmentBuckets_[static_cast<std::size_t>(r) * bucketColumns_ + c].push_back(i);
    }
}

bool View3D::hangOnWall(const Frame&, Sprite* sprite, float x, float y, const MapLighting* light, float left,
                        float top) {
    if (bucketsStale_ || bucketedSegments_ != wallSegments.size())
        bucketSegments();
    // The segments whose buckets lie within 26 of the thing, in their order.
    bucketHits_.clear();
    if (bucketColumns_ > 0 && std::isfinite(x) && std::isfinite(y)) {
        const int c0 = std::max(0, static_cast<int>(std::floor((x - 26 - bucketLeft_) / 64)));
        const int c1 = std::min(bucketColumns_ - 1, static_cast<int>(std::floor((x + 26 - bucketLeft_) / 64)));
        const int r0 = std::max(0, static_cast<int>(std::floor((y - 26 - bucketTop_) / 64)));
        const int r1 = std::min(bucketRows_ - 1, static_cast<int>(std::floor((y + 26 - bucketTop_) / 64)));
        if (c0 <= c1 && r0 <= r1 && c1 - c0 < 4 && r1 - r0 < 4)
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const auto& bucket = segmentBuckets_[static_cast<std::size_t>(r) * bucketColumns_ + c];
                    bucketHits_.insert(bucketHits_.end(), bucket.begin(), bucket.end());
                }
        std::sort(bucketHits_.begin(), bucketHits_.end());
        bucketHits_.erase(std::unique(bucketHits_.begin(), bucketHits_.end()), bucketHits_.end());
    }
    const WallSegment* best = nullptr;
    float bestDistance2 = 26 * 26; // squared: only distances below 26 count
    for (std::uint32_t index : bucketHits_) {
        const WallSegment& s = wallSegments[index];
        const float ex = s.x1 - s.x0, ey = s.y1 - s.y0;
        const float len2 = ex * ex + ey * ey;
        if (!(len2 > 0.001f))
            continue;
        const float t = std::clamp(((x - s.x0) * ex + (y - s.y0) * ey) / len2, 0.0f, 1.0f);
        const float dx = x - (s.x0 + ex * t), dy = y - (s.y0 + ey * t);
        const float d2 = dx * dx + dy * dy;
        // A later segment wins only when strictly nearer.
        if (d2 < bestDistance2) {
            bestDistance2 = d2;
            best = &s;
        }
    }
    if (!best)
        return false;
    const float len = std::hypot(best->x1 - best->x0, best->y1 - best->y0);
    const float ux = (best->x1 - best->x0) / len, uy = (best->y1 - best->y0) / len;
    float nx = -uy, ny = ux;
    if ((x - best->x0) * nx + (y - best->y0) * ny < 0) {
        nx = -nx;
        ny = -ny;
    }
    float ax = best->x0 + 3.75f * nx - 60 * ux, ay = best->y0 + 3.75f * ny - 60 * uy;
    float bx = best->x1 + 3.75f * nx + 60 * ux, by = best->y1 + 3.75f * ny + 60 * uy;
    if (!(nx * uy - ny * ux > 0)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    verticalQuad(sprite, light, false, left, top, ax, ay, bx, by, ax, ay, bx, by, 250, 1);
    const RayHit hit = rayHit(ax, ay, bx, by);
    if (hit.hit && hit.t > 2 && hit.t < pickDistance && hit.s >= 0 && hit.s <= 1) {
        const float gx = ax + (bx - ax) * hit.s, gy = ay + (by - ay) * hit.s;
        const float column = gx - left, row = gy - (std::tan(pitch) * hit.t + eyeHeight) - top;
        if (column >= 0 && column < sprite->width && row >= 0 && row < sprite->height) {
            pickDistance = hit.t;
            pickFound = 1;
            pickIsThing = 1;
            pickPoint = {x, y};
        }
    }
    return true;
}

void View3D::solid(const Frame& frame, Sprite* sprite, std::int32_t image, const TypeArt& art, const MapLighting* light,
                   float left, float top, float x, float y) {
    float a = 0, b = 0;
    if (art.extentIsBox) {
        a = 0.35355338f * art.extentSize[1];
        b = 0.35355338f * art.extentSize[0];
    } else {
        const float r = art.extentRadius;
        a = b = r < 3 ? 1.5f : r / 2;
    }
    const OpaqueRect rect = opaqueBounds(frame, image);
    const bool usable = rect.w >= 1 && rect.h > 0;
    const float pictureW = usable ? static_cast<float>(rect.w) : sprite->width;
    float growth = 2 * (a + b) >= 1 ? pictureW / (2 * (a + b)) : pictureW;
    if (!(growth >= 1)) {
        growth = 1;
    } else {
        growth = std::min(growth, 1.5f);
        a *= growth;
        b *= growth;
    }
    const std::array<float, 2> C[4] = {
        {x + a - b, y - a - b}, {x + a + b, y - a + b}, {x - a + b, y + a + b}, {x - a - b, y + a - b}};
    float wx = camX - x, wy = camY - y;
    const float wl = std::max(0.001f, std::hypot(wx, wy));
    wx /= wl;
    wy /= wl;
    float e[4], l[4];
    float front = -1e30f;
    for (int i = 0; i < 4; ++i) {
        e[i] = wx * (C[i][0] - x) + wy * (C[i][1] - y);
        l[i] = wy * (C[i][0] - x) - wx * (C[i][1] - y);
        front = std::max(front, e[i]);
    }
    const float base = top + (usable ? static_cast<float>(rect.y) : 0);
    const float h = art.isObelisk ? 54 : std::clamp(C[2][1] - base, 8.0f, 250.0f);
    const float q = std::clamp(front + y - base, 8.0f, 250.0f);
    auto outline = [&](float lateral) {
        float best = -1e30f;
        bool found = false;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const float lo = std::min(l[i], l[j]) - 0.001f, hi = std::max(l[i], l[j]) + 0.001f;
            if (lateral < lo || lateral > hi)
                continue;
            const float span = l[j] - l[i];
            const float t = std::fabs(span) < 1e-6f ? 0 : std::clamp((lateral - l[i]) / span, 0.0f, 1.0f);
            best = std::max(best, e[i] + (e[j] - e[i]) * t);
            found = true;
        }
        return (found ? best : front) + y;
    };
    const float rise = std::tan(pitch);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        verticalQuad(sprite, light, false, left, top, C[i][0], C[i][1], C[j][0], C[j][1], x + l[i], outline(l[i]),
                     x + l[j], outline(l[j]), h, q / h);
        const RayHit hit = rayHit(C[i][0], C[i][1], C[j][0], C[j][1]);
        const float at = rise * hit.t + eyeHeight;
        if (hit.hit && hit.t > 2 && hit.t < pickDistance && hit.s >= 0 && hit.s <= 1 && at >= 0 && at <= h) {
            pickDistance = hit.t;
            pickFound = 1;
            pickIsThing = 1;
            pickPoint = {x, y};
        }
    }
    if (h < eyeHeight)
        flatPolygon(sprite, C, 4, light, left, top, h, q / h);
    drawnAt.push_back({x, y});
    if (viewDebug() && loggedTypes_.insert("s" + art.name).second)
        SDL_Log(
            "view3d: solid %s: sprite %.0fx%.0f at %.0f,%.0f (object %.0f,%.0f), opaque %d,%d %dx%d, grow %.2f, "
            "front y %.0f, pictured %.0f, height %.0f",
            art.name.c_str(), static_cast<double>(sprite->width), static_cast<double>(sprite->height),
            static_cast<double>(left), static_cast<double>(top), static_cast<double>(x), static_cast<double>(y), rect.x,
            rect.y, rect.w, rect.h, static_cast<double>(growth), static_cast<double>(C[2][1]), static_cast<double>(q),
            static_cast<double>(h));
}

void View3D::pickSprite(const Frame& frame, std::size_t index, std::int32_t image, bool loose, float x, float y) {
    if (index >= screenSprites.size())
        return;
    const ScreenSprite& ss = screenSprites[index];
    const float cx = centreX, cy = static_cast<float>(screenH) / 2;
    const float depth = (x - camX) * forward[0] + (y - camY) * forward[1];
    if (ss.alpha < 128 || !(depth < pickDistance) || !(ss.scale > 0))
        return;
    bool hit = false;
    if (loose) {
        float rx = ss.x, ry = ss.y, rw = ss.w, rh = ss.h;
        if (image >= 0) {
            const OpaqueRect r = opaqueBounds(frame, image);
            if (r.h > 0 && r.w > 0) {
                rx = ss.x + static_cast<float>(r.x) * ss.scale;
                ry = ss.y + static_cast<float>(r.y) * ss.scale;
                rw = static_cast<float>(r.w) * ss.scale;
                rh = static_cast<float>(r.h) * ss.scale;
            }
        }
        const float m = std::max(6.0f, 12 * ss.scale);
        const float ground = horizonY + eyeHeight * ss.scale;
        hit = rx - m <= cx && cx < rx + rw + m && ry - m <= cy && cy < m + std::max(ry + rh, ground);
    } else {
        hit = cx >= ss.x && cx < ss.x + ss.w && cy >= ss.y && cy < ss.y + ss.h;
        const auto* decoded = hit && image >= 0 && frame.sprites ? frame.sprites->decodeImage(image) : nullptr;
        if (hit && decoded && decoded->width > 0) {
            const float fx = (cx - ss.x) / ss.scale, fy = (cy - ss.y) / ss.scale;
            const int px = fx < 1e9f ? static_cast<int>(fx) : -1, py = fy < 1e9f ? static_cast<int>(fy) : -1;
            hit = px >= 0 && py >= 0 && px < decoded->width && py < decoded->height &&
                  decoded->pixels.size() >= static_cast<std::size_t>(decoded->width) * decoded->height * 4 &&
                  decoded->pixels[(static_cast<std::size_t>(py) * decoded->width + px) * 4 + 3] >= 17;
        }
    }
    if (hit) {
        pickDistance = depth;
        pickFound = 1;
        pickIsThing = 1;
        pickPoint = {x, y};
    }
}

void View3D::buildThings(const Frame& frame) {
    if (!frame.mapView || !frame.sprites)
        return;
    MapView& view = *frame.mapView;
    SpriteCache& cache = *frame.sprites;
    const ClassBits& b = bits();
    if (viewDebug()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            std::set<std::string> seen;
            for (const MapView::MapObject& o : view.objects_) {
                if (!o.art || !(groundDistance(o.x, o.y) <= 400 || o.art->z >= 8) || !seen.insert(o.art->name).second)
                    continue;
                const TypeArt& a = *o.art;
                SDL_Log("view3d: object %s at %.0f,%.0f: %s %.0fx%.0f r%.0f z %.0f-%.0f Z %.0f classes %08X hanging %d",
                        a.name.c_str(), static_cast<double>(o.x), static_cast<double>(o.y),
                        a.extentIsBox ? "box" : "circle", static_cast<double>(a.extentSize[0]),
                        static_cast<double>(a.extentSize[1]), static_cast<double>(a.extentRadius),
                        static_cast<double>(a.zBottom), static_cast<double>(a.zTop), static_cast<double>(a.z),
                        a.classes, a.hanging ? 1 : 0);
            }
        }
    }
    for (const MapView::MapObject& o : view.objects_) {
        if (!o.art || liesFlat(*o.art) || o.isPlate || o.gone)
            continue;
        const TypeArt& art = *o.art;
        if ((art.classes & b.fire) != 0 && !o.enabled)
            continue;
        const bool isSolid = isBoxSolid(art) && !o.isDoor;
        const bool hangingLike =
            art.hanging || ((art.classes & b.immobile) != 0 && (art.subclasses & kUseableSubclass));
        const bool scenery = !o.isDoor && (art.classes & (b.monster | b.player)) == 0;
        const bool live = frame.liveExtents && frame.liveExtents->count(o.extent);
        if (live && !isSolid && !hangingLike && !scenery)
            continue;
        if (!(groundDistance(o.x, o.y) <= kReach))
            continue;
        const auto* image = art.frameFor(static_cast<std::uint16_t>(o.extent), o.isDoor ? o.doorDirection + 256 : 0,
                                         o.slave ? *o.slave : 0, o.enabled, static_cast<std::int32_t>(o.status),
                                         o.statusTime, frame.time);
        if (!image)
            continue;
        Sprite* sprite = o.colours ? cache.recoloured(*image, *o.colours) : cache.get(*image);
        if (!sprite)
            continue;
        const std::int32_t id = cache.indexOf(*image);
        const bool unlit = (art.classes & b.light) != 0 && o.enabled;
        const MapLighting* light = unlit ? nullptr : frame.light;
        const std::uint32_t colour = unlit ? 0xFFFFFFu : lightOf(frame.light, o.x, o.y);
        const float left = o.x - art.halfSize[0] + sprite->offsetX;
        const float top = o.y - art.halfSize[1] - art.z + sprite->offsetY;
        if (isSolid && art.z >= 60) {
            flatSprite(sprite, light, left, top, art.z);
            drawnAt.push_back({o.x, o.y});
            continue;
        }
        if (o.isDoor) {
            const auto d = facingOffset(o.doorDirection);
            if (std::abs(d.first) >= 10) {
                doorPanel(frame, sprite, o, id, top, d);
                continue;
            }
        }
        if (hangingLike && hangOnWall(frame, sprite, o.x, o.y, light, left, top)) {
            drawnAt.push_back({o.x, o.y});
            continue;
        }
        if (scenery && art.isObelisk) {
            solid(frame, sprite, id, art, light, left, top, o.x, o.y);
            continue;
        }
        const bool small = isSmallPickup(art);
        const float ground = small ? opaqueBottom(frame, id, top, *sprite) : o.y;
        const std::size_t before = screenSprites.size();
        billboard(sprite, bytesOf(colour), 255, left, top, o.x, ground, art.hanging ? 8 : 0);
        if (screenSprites.size() > before)
            pickSprite(frame, before, id, small, o.x, o.y);
        if (live)
            drawnAt.push_back({o.x, o.y});
    }

    std::vector<SmallPickup> pickups;
    if (frame.world && frame.thingArt) {
        for (const auto& [objectId, d] : frame.world->drawables) {
            const TypeArt* art = frame.thingArt->byType(d.type);
            if (!art)
                continue;
            const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
            if (isSmallPickup(*art)) {
                AnimState state{d.facing, 0, objectId, objectId, frame.time, 0, d.enabled, 0};
                if (const auto* img = art->frame(state))
                    pickups.push_back({x, y, cache.indexOf(*img)});
            }
            if (art->editVisible || !isBoxSolid(*art) || !(art->z >= 60 || art->isObelisk))
                continue;
            if (!(groundDistance(x, y) <= kReach) || drawnNear(x, y))
                continue;
            if (sightMap) {
                if (x < viewRect[0] - 16 || x > viewRect[2] + 16 || y < viewRect[1] || y > viewRect[3] + 64)
                    continue;
                if (!sightMap->drawableVisibility(art, static_cast<std::uint32_t>(objectId) + 65536u, 0, DrawnSize{}, x,
                                                  y, static_cast<float>(d.z)))
                    continue;
            }
            AnimState state{d.facing, d.animState, objectId, objectId, frame.time, 0, d.enabled, 0};
            const auto* img = art->frame(state);
            Sprite* sprite = img ? cache.get(*img) : nullptr;
            if (!sprite)
                continue;
            const MapLighting* light = (art->classes & b.light) != 0 ? nullptr : frame.light;
            const float left = x - art->halfSize[0] + sprite->offsetX;
            const float top = y - art->halfSize[1] - art->z + sprite->offsetY;
            if (art->z >= 60) {
                flatSprite(sprite, light, left, top, art->z);
                drawnAt.push_back({x, y});
            } else {
                solid(frame, sprite, cache.indexOf(*img), *art, light, left, top, x, y);
            }
        }
    }

    // The positions drawn so far, by x, for the many scene sprites to test.
    drawnSorted_ = drawnAt;
    std::sort(drawnSorted_.begin(), drawnSorted_.end());
    auto drawnBefore = [this](float x, float y) {
        auto it = std::lower_bound(drawnSorted_.begin(), drawnSorted_.end(), std::array<float, 2>{x - 3, -1e30f});
        for (; it != drawnSorted_.end() && (*it)[0] < x + 3; ++it)
            if (std::fabs((*it)[0] - x) < 3 && std::fabs((*it)[1] - y) < 3)
                return true;
        return false;
    };
    for (std::size_t i = 0; i < frame.sceneCount; ++i) {
        const MapView::SceneSprite& s = frame.sceneSprites[i];
        if (!s.image || s.key < s.worldY - 50000 || hiddenSprite(s))
            continue;
        if (frame.world && std::hypot(s.worldX - eye[0], s.worldY - eye[1]) <= 12)
            continue;
        if (drawnBefore(s.worldX, s.worldY))
            continue;
        const float top = s.y + s.image->offsetY;
        float ground = s.worldY;
        std::int32_t image = -1;
        for (const SmallPickup& p : pickups)
            if (std::fabs(p.x - s.worldX) <= 2 && std::fabs(p.y - s.worldY) <= 2) {
                ground = opaqueBottom(frame, p.image, top, *s.image);
                image = p.image;
                break;
            }
        const std::uint32_t colour = s.hasColour ? static_cast<std::uint32_t>(s.colour[0]) |
                                                       static_cast<std::uint32_t>(s.colour[1]) << 8 |
                                                       static_cast<std::uint32_t>(s.colour[2]) << 16
                                                 : lightOf(frame.light, s.worldX, s.worldY);
        const std::size_t before = screenSprites.size();
        billboard(const_cast<Sprite*>(s.image), bytesOf(colour), s.alpha, s.x + s.image->offsetX, top, s.worldX, ground,
                  0);
        if (screenSprites.size() > before && s.silhouette == 0)
            pickSprite(frame, before, image, image >= 0, s.worldX, s.worldY);
    }
}

} // namespace qorsdl
