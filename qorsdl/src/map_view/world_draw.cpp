#include "qorsdl/src/map_view/map_view.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

struct ViewRect {
    float left, top, right, bottom;
    bool near(float p, float q) const {
        return p + 200 >= left && right >= p - 200 && q + 200 >= top && bottom >= q - 200;
    }
};

constexpr float lowestFloat = -3.4028235e38f;

std::int16_t fadeAlpha(double time, std::uint32_t lastSeen) {
    const double since = time - lastSeen;
    if (!(since > 0))
        return 255;
    const double f = 1 - since / 30;
    if (f < 0)
        return 0;
    return static_cast<std::int16_t>(255 * f);
}

} // namespace

float MapView::wallKey(const qor::map::Wall& wall, const Camera& camera) {
    const int s = wall.facing & 0x7F;
    const std::int64_t cx = worldInt(camera.x), cy = worldInt(camera.y);
    const std::int64_t x = 23 * static_cast<std::int64_t>(wall.x), y = 23 * static_cast<std::int64_t>(wall.y);
    if (s == 0 || s == 3 || s == 11)
        return static_cast<float>(cx + cy - x - y - 22 >= 0 ? y : y + 22);
    if (s == 1 || s == 4 || s == 12)
        return static_cast<float>(cy - cx + x - y >= 0 ? y : y + 22);
    return static_cast<float>(y + 11);
}

void MapView::draw(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const SceneSprite* sprites,
                   std::size_t count, const std::set<std::uint32_t>* liveExtents, const MapLighting* light,
                   const MapSight* sight) {
    drawList_.clear();
    firstPassWalls_.clear();
    frontWalls_.clear();
    drawnSprites_.clear();
    collectedExtents_.clear();
    const ViewRect view{camera.left(), camera.top(), camera.right(), camera.bottom()};
    const std::uint32_t now = time_ > 0 && time_ < 4294967295.0 ? static_cast<std::uint32_t>(time_) : 0;

    for (const auto& w : walls_) {
        const float px = 23.0f * w.x, py = 23.0f * w.y;
        if (!view.near(px, py))
            continue;
        if (hiddenWalls_.count(static_cast<std::uint16_t>((w.x << 8) | w.y)))
            continue;
        if (w.material < things_.walls.size() && (things_.walls[w.material].flags & 0x4)) {
            drawList_.push_back({wallKey(w, camera), &w, nullptr, nullptr, -1, nullptr});
            continue;
        }
        bool front = false;
        if (seeThroughWalls_) {
            if (sight) {
                const auto cell = sight->cellAt(w.x, w.y);
                front = cell && (*cell)[2] != 0;
            } else {
                front = wallInFront(w, camera.x, camera.y);
            }
        }
        (front ? frontWalls_ : firstPassWalls_).push_back(&w);
    }

    for (const auto& p : pendingWalls_) {
        const float x = 23.0f * p.wall[0], y = 23.0f * p.wall[1];
        if (!view.near(x, y))
            continue;
        if (sight) {
            const float pts[5][2] = {{11, 11}, {2, 2}, {21, 2}, {2, 21}, {21, 21}};
            bool seen = false;
            for (const auto& d : pts)
                if (sight->visibleAt(x + d[0], y + d[1])) {
                    seen = true;
                    break;
                }
            if (!seen)
                continue;
        }
        pendingWallsDrawn_.insert(static_cast<std::uint16_t>((p.wall[0] << 8) | p.wall[1]));
        qor::map::Wall w{p.wall[0], p.wall[1], p.wall[2], p.wall[3], p.wall[4], p.wall[5], p.wall[6]};
        drawList_.push_back({wallKey(w, camera), nullptr, nullptr, nullptr, -1, &p});
    }

    auto objectKey = [](const MapObject& o, bool plateRule) {
        if (o.art->hanging)
            return lowestFloat;
        if (o.art->flat)
            return o.y - 200000;
        if (o.art->below || (plateRule && o.isPlate))
            return o.y - 100000;
        return o.y;
    };

    for (std::size_t i = 0; i < objects_.size(); ++i) {
        auto& o = objects_[i];
        if ((o.art->classes & 0x2000) && !o.enabled)
            continue;
        if (!view.near(o.x, o.y))
            continue;
        if (liveExtents && liveExtents->count(o.extent))
            continue;
        if ((i < hiddenObjects_.size() && hiddenObjects_[i]) || o.gone)
            continue;
        const bool v = objectVisible(i, sight);
        auto& f = o.fade;
        enum { Skip, Check, Timer } next = Check;
        if (o.art->below || o.art->hanging) {
            next = v ? Check : Skip;
        } else if (fadeObjects_) {
            if (f.held)
                next = Timer;
            else if (v) {
                f.seen = 1;
                f.fading = 0;
            } else if (!f.seen)
                next = Skip;
            else {
                f.fading = 1;
                next = Timer;
            }
        } else {
            if (!v)
                next = Skip;
            else if (f.held)
                next = Timer;
            else {
                f.seen = 1;
                f.fading = 0;
            }
        }
        if (next == Skip)
            continue;
        if (next == Timer && now > f.lastSeen && now - f.lastSeen > 30) {
            f.fading = 0;
            continue;
        }
        if (!f.fading && !f.held)
            f.lastSeen = now;
        if ((o.art->classes & 0x400000) && (o.art->subclasses & 0x8) && o.extent <= 0x7FFF)
            collectedExtents_.push_back(o.extent);
        std::int16_t alpha = -1;
        if (f.fading && o.art->standardDraw && !o.isPlate)
            alpha = fadeAlpha(time_, f.lastSeen);
        drawList_.push_back(
            {objectKey(o, true), nullptr, &o, nullptr, alpha, nullptr, static_cast<std::uint32_t>(i), false});
    }

    for (std::size_t i = 0; i < pendingObjects_.size(); ++i) {
        auto& o = pendingObjects_[i];
        if (!view.near(o.x, o.y))
            continue;
        if (sight && !sight->visibleAt(o.x, o.y))
            continue;
        drawList_.push_back(
            {objectKey(o, false), nullptr, &o, nullptr, -1, nullptr, static_cast<std::uint32_t>(i), true});
    }

    const FadeState* remembered = nullptr;
    bool rememberedDrawn = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& s = sprites[i];
        if (!s.image && !s.draw)
            continue;
        bool visible = true;
        if (sight) {
            if (s.typeArt)
                visible = sight->drawableVisibility(s.typeArt, static_cast<std::uint32_t>(s.sightId), s.sightFacing,
                                                    s.drawnSize ? *s.drawnSize : DrawnSize{}, s.worldX, s.worldY,
                                                    s.sightZ) != 0;
            else
                visible = sight->visibleAt(s.worldX, s.worldY);
        }
        auto fadedAlpha = [&](const FadeState& f) -> std::int16_t {
            if (s.alwaysOpaque || s.fadeOpaque)
                return -1;
            std::int16_t a = fadeAlpha(time_, f.lastSeen);
            if (s.capAlpha)
                a = std::min<std::int16_t>(a, s.alpha);
            return a;
        };
        if (!s.fade) {
            if (visible)
                drawList_.push_back({s.key, nullptr, nullptr, &s, -1, nullptr});
            continue;
        }
        FadeState& f = *s.fade;
        if (&f == remembered) {
            if (rememberedDrawn)
                drawList_.push_back(
                    {s.key, nullptr, nullptr, &s, f.fading ? fadedAlpha(f) : std::int16_t(-1), nullptr});
            continue;
        }
        remembered = &f;
        enum { NotDrawn, Draw, Timer } step = Draw;
        const bool seenNow = sight ? visible : true;
        if (s.fades) {
            if (s.isLocalPlayer) {
                if (f.held)
                    step = Timer;
                else {
                    f.seen = 1;
                    f.fading = 0;
                }
            } else if (fadeObjects_) {
                if (f.held)
                    step = Timer;
                else if (seenNow) {
                    f.seen = 1;
                    f.fading = 0;
                } else if (!f.seen || s.isCreature)
                    step = NotDrawn;
                else {
                    f.fading = 1;
                    step = Timer;
                }
            } else {
                if (!seenNow)
                    step = NotDrawn;
                else if (f.held)
                    step = Timer;
                else {
                    f.seen = 1;
                    f.fading = 0;
                }
            }
        } else if (sight && !(visible || s.isLocalPlayer)) {
            step = NotDrawn;
        }
        if (step == Timer && now > f.lastSeen && now - f.lastSeen > 30) {
            f.fading = 0;
            step = NotDrawn;
        }
        rememberedDrawn = step != NotDrawn;
        if (!rememberedDrawn)
            continue;
        if (f.fading) {
            drawList_.push_back({s.key, nullptr, nullptr, &s, fadedAlpha(f), nullptr});
        } else {
            if (!f.held)
                f.lastSeen = now;
            drawList_.push_back({s.key, nullptr, nullptr, &s, -1, nullptr});
        }
    }

    std::stable_sort(drawList_.begin(), drawList_.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    auto byRow = [](const qor::map::Wall* a, const qor::map::Wall* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    };
    std::sort(firstPassWalls_.begin(), firstPassWalls_.end(), byRow);
    std::sort(frontWalls_.begin(), frontWalls_.end(), byRow);

    const FrameContext frame{renderer, &camera, &cache, light, sight};
    const std::array<float, 4> rect{view.left, view.top, view.right, view.bottom};
    if (prefetch_ && (static_cast<std::int64_t>(cache.imagesMade) != lastSpriteCount_ || rect != lastView_)) {
        for (const auto* w : firstPassWalls_)
            drawWall(frame, *w, true, nullptr);
        for (const auto& item : drawList_) {
            if (item.wall)
                drawWall(frame, *item.wall, true, nullptr);
            else if (item.pendingWall) {
                const auto& p = item.pendingWall->wall;
                drawWall(frame, qor::map::Wall{p[0], p[1], p[2], p[3], p[4], p[5], p[6]}, true, item.pendingWall);
            } else if (item.object && !item.object->isPlate) {
                const auto& o = *item.object;
                if (!o.layers.empty()) {
                    for (const auto& l : o.layers)
                        l.colours ? cache.recoloured(l.image, *l.colours) : cache.get(l.image);
                } else if (const auto* image = o.frameAt(time_)) {
                    o.colours ? cache.recoloured(*image, *o.colours) : cache.get(*image);
                }
            }
        }
        for (const auto* w : frontWalls_)
            drawWall(frame, *w, true, nullptr);
    }

    // Only this run of draws, whatever ends it, may draw from copies.
    struct CopiesOnlyHere {
        bool& usable;
        ~CopiesOnlyHere() { usable = false; }
    } copiesOnlyHere{copiesUsable_};
    copiesUsable_ = cache.scaledCopies.usable();
    for (const auto* w : firstPassWalls_)
        drawWall(frame, *w, false, nullptr);
    for (const auto& item : drawList_) {
        if (item.wall) {
            drawWall(frame, *item.wall, false, nullptr);
        } else if (item.pendingWall) {
            const auto& p = item.pendingWall->wall;
            drawWall(frame, qor::map::Wall{p[0], p[1], p[2], p[3], p[4], p[5], p[6]}, false, item.pendingWall);
        } else if (item.sprite) {
            const auto& s = *item.sprite;
            if (s.draw) {
                s.draw(renderer, camera);
                copiesUsable_ = cache.scaledCopies.usable();
                continue;
            }
            const std::uint8_t alpha = item.alpha < 0 ? s.alpha : static_cast<std::uint8_t>(item.alpha);
            const std::uint32_t colour = s.hasColour ? (s.colour[0] | (s.colour[1] << 8) | (s.colour[2] << 16))
                                                     : lightColourAt(light, s.worldX, s.worldY);
            drawLitSprite(renderer, cache, camera, s.image, colour, s.x, s.y, -1e9f, 1e9f, s.clipBottom, s.scale,
                          s.pivotX, s.pivotY, alpha, s.silhouette, s.tint, s.ghostImage);
            if (s.recordSize && s.drawnSize) {
                const int w = static_cast<int>(s.image->width);
                if (s.sightZ < 0) {
                    const int h = static_cast<int>(s.image->height) + static_cast<int>(s.sightZ);
                    if (h > 0)
                        *s.drawnSize = {1, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
                } else {
                    *s.drawnSize = {1, static_cast<std::int16_t>(w),
                                    static_cast<std::int16_t>(static_cast<int>(s.image->height))};
                }
            }
        } else if (item.object) {
            drawObjectItem(frame, *item.object, item.alpha);
        }
    }
    for (const auto* w : frontWalls_)
        drawWall(frame, *w, false, nullptr);

    if (prefetch_) {
        lastView_ = rect;
        lastSpriteCount_ = static_cast<std::int64_t>(cache.imagesMade);
    }
}

void MapView::drawObjectItem(const FrameContext& f, MapObject& o, std::int16_t itemAlpha) {
    const std::uint8_t alpha = itemAlpha < 0 ? 255 : static_cast<std::uint8_t>(itemAlpha);
    const float px = o.x - o.art->halfSize[0], py = o.y - o.art->halfSize[1] - o.art->z;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (o.isPlate) {
        drawOutline(f.renderer, *f.camera, o);
        return;
    }
    if (!o.layers.empty()) {
        const auto colour = lightColourAt(f.light, o.x, o.y);
        for (const auto& l : o.layers) {
            Sprite* sprite = l.colours ? f.cache->recoloured(l.image, *l.colours) : f.cache->get(l.image);
            if (sprite)
                drawLitSprite(f.renderer, *f.cache, *f.camera, sprite, colour, px, py, -1e9f, 1e9f, 1e9f, 1, nan, nan,
                              alpha, 0, 0, -1);
        }
        return;
    }
    const auto* image = o.frameAt(time_);
    if (!image)
        return;
    Sprite* sprite = o.colours ? f.cache->recoloured(*image, *o.colours) : f.cache->get(*image);
    if (sprite) {
        const bool lightType = (o.art->classes & 0x80000) != 0;
        const bool unlit = lightType && o.enabled;
        const auto colour = unlit ? 0xFFFFFFu : lightColourAt(f.light, o.x, o.y);
        const std::int32_t ghost = o.mark != 0 ? f.cache->indexOf(*image) : -1;
        drawLitSprite(f.renderer, *f.cache, *f.camera, sprite, colour, px, py, -1e9f, 1e9f, 1e9f, 1, nan, nan, alpha,
                      lightType ? 1 : 0, o.mark, ghost);
        if (o.art->standardDraw)
            o.drawnSize = {1, static_cast<std::int16_t>(static_cast<int>(sprite->width)),
                           static_cast<std::int16_t>(static_cast<int>(sprite->height))};
    }
    if (showDoorLocks_ && o.isDoor && o.locked) {
        const int facing = o.doorDirection;
        int dx = -8, dy = 2;
        if (facing == 0) {
            dx = -15;
            dy = -20;
        } else if (facing == 8) {
            dx = 15;
            dy = -20;
        } else if (facing == 16) {
            dx = 8;
            dy = 2;
        }
        // Facings 0 and 16 hang south-west, 8 and 24 south-east.
        const std::size_t entry = ((facing & 0xEF) != 0 ? 1 : 0) + (o.lock == 1 ? 0 : 2);
        if (const auto* lockImage = doorLockImages_[entry])
            if (Sprite* lock = f.cache->get(*lockImage))
                drawLitSprite(f.renderer, *f.cache, *f.camera, lock, lightColourAt(f.light, o.x, o.y),
                              o.x - 64 + static_cast<float>(dx), o.y - 79 + static_cast<float>(dy), -1e9f, 1e9f, 1e9f,
                              1, nan, nan, 255, 0, 0, -1);
    }
}

} // namespace qorsdl
