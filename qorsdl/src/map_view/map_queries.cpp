#include "qorsdl/src/map_view/map_view.h"

#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/draw/extent_queries.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qorsdl {
namespace {

constexpr std::uint32_t noRegionYet = 0xDEADFACE;

bool inBox(const MapView::Region& r, std::int32_t x, std::int32_t y) {
    return x >= r.minX && x <= r.maxX && y >= r.minY && y <= r.maxY;
}

} // namespace

bool pointInPolygon(const std::pair<std::int32_t, std::int32_t>* corners, std::size_t count, std::int32_t px,
                    std::int32_t py, std::int32_t& counter) {
    const std::int32_t c = counter;
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1);
    if (count == 0)
        return false;
    // Products in 64 bits: coordinates past +-30,000 would overflow 32.
    const std::int64_t ex0 = px, ey0 = py;
    const std::int64_t rx = (c & 2) ? 5888 : 0;
    const std::int64_t ry = ((static_cast<std::uint32_t>(c) + 1) & 2) ? 5888 : 0;
    const std::int64_t dx = rx - ex0, dy = ry - ey0;
    const std::int64_t rMinX = std::min(ex0, rx), rMaxX = std::max(ex0, rx);
    const std::int64_t rMinY = std::min(ey0, ry), rMaxY = std::max(ey0, ry);
    int hits = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        const auto& p = corners[i - 1];
        const auto& q = corners[i % count];
        const auto& A = (i % 2 == 1) ? p : q;
        const auto& B = (i % 2 == 1) ? q : p;
        const std::int64_t ax = A.first, ay = A.second, bx = B.first, by = B.second;
        if (std::max(ax, bx) < rMinX || std::min(ax, bx) > rMaxX || std::max(ay, by) < rMinY ||
            std::min(ay, by) > rMaxY)
            continue;
        const std::int64_t ex = ax - bx, ey = ay - by;
        const std::int64_t v = ex * dy - ey * dx;
        const std::int64_t U = ey * (ex0 - ax) - ex * (ey0 - ay);
        const std::int64_t T = (ey0 - ay) * dx - (ex0 - ax) * dy;
        if (v <= 0) {
            if (U <= 0 && U >= v && T <= 0 && T >= v)
                ++hits;
        } else if (U >= 0 && U <= v && T >= 0 && T <= v) {
            ++hits;
        }
    }
    return (hits & 1) != 0;
}

void MapView::setRegions(const qor::map::AmbientData* ambient, const qor::map::Polygons& polygons) {
    if (ambient) {
        auto c = [](std::uint32_t v) { return static_cast<std::uint8_t>(v >= 256 ? 255 : v); };
        ambient_ = {c(ambient->red), c(ambient->green), c(ambient->blue)};
    } else {
        ambient_ = {25, 25, 25};
    }
    regions_.clear();
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> points;
    for (const auto& p : polygons.points)
        points[p.id] = {worldInt(p.x), worldInt(p.y)};
    for (const auto& polygon : polygons.polygons) {
        Region r;
        for (auto id : polygon.corners) {
            const auto at = points.find(id);
            if (at != points.end())
                r.corners.push_back(at->second);
        }
        if (!r.corners.empty()) {
            r.minX = r.maxX = r.corners[0].first;
            r.minY = r.maxY = r.corners[0].second;
            for (const auto& [x, y] : r.corners) {
                r.minX = std::min(r.minX, x);
                r.maxX = std::max(r.maxX, x);
                r.minY = std::min(r.minY, y);
                r.maxY = std::max(r.maxY, y);
            }
        }
        r.colour = polygon.ambient;
        r.group = polygon.minimapGroup;
        regions_.push_back(std::move(r));
    }
    lastRegion_ = noRegionYet;
    lastPoint_ = {0, 0};
    lastColour_ = {25, 25, 25};
    lastGroup_ = 1;
}

std::uint32_t MapView::regionAt(float x, float y) {
    groupAt(x, y);
    return lastColour_[0] | (lastColour_[1] << 8) | (lastColour_[2] << 16);
}

std::uint8_t MapView::groupAt(float x, float y) {
    const std::int32_t xi = worldInt(x), yi = worldInt(y);
    bool answered = false;
    if (!regions_.empty()) {
        if (lastRegion_ != noRegionYet && lastPoint_[0] == xi && lastPoint_[1] == yi)
            return lastGroup_;
        std::size_t tested = 0;
        if (lastRegion_ != noRegionYet && lastRegion_ != 0 && lastRegion_ <= regions_.size()) {
            tested = lastRegion_;
            const auto& r = regions_[tested - 1];
            if (inBox(r, xi, yi) && pointInPolygon(r.corners.data(), r.corners.size(), xi, yi, polygonTests_))
                answered = true;
        }
        for (std::size_t i = 0; !answered && i < regions_.size(); ++i) {
            if (i + 1 == tested)
                continue;
            const auto& r = regions_[i];
            if (inBox(r, xi, yi) && !r.corners.empty() &&
                pointInPolygon(r.corners.data(), r.corners.size(), xi, yi, polygonTests_)) {
                lastRegion_ = static_cast<std::uint32_t>(i + 1);
                lastColour_ = r.colour;
                lastGroup_ = r.group;
                answered = true;
            }
        }
    }
    if (!answered) {
        lastRegion_ = 0;
        lastColour_ = ambient_;
        lastGroup_ = 1;
    }
    lastPoint_ = {xi, yi};
    return lastGroup_;
}

std::optional<std::uint8_t> MapView::regionGroup(float x, float y) const {
    const std::int32_t xi = worldInt(x), yi = worldInt(y);
    std::int32_t counter = 0;
    for (const auto& r : regions_)
        if (inBox(r, xi, yi) && pointInPolygon(r.corners.data(), r.corners.size(), xi, yi, counter))
            return r.group;
    return std::nullopt;
}

MapView::PickResult MapView::pickAt(const MapSight* sight, float x, float y) const {
    PickResult best;
    for (auto i : pickableObjects_) {
        const auto& o = objects_[i];
        if (!o.enabled)
            continue;
        if (!extentHit(*o.art, o.x, o.y, 0, x, y) || !objectVisible(i, sight))
            continue;
        const float depth = extentDepth(*o.art, o.y, 0);
        if (!best.found || depth > best.depth)
            best = {o.extent, o.x, o.y, depth, o.art, true};
    }
    return best;
}

void MapView::applyDoorStates(const std::map<std::uint32_t, std::uint8_t>& states) {
    bool changed = false;
    for (auto i : doorObjects_) {
        auto& o = objects_[i];
        const auto at = states.find((o.extent & 0xFFFF) | 0x8000);
        if (at == states.end())
            continue;
        const auto direction = static_cast<std::uint8_t>(at->second & 0x1F);
        changed = changed || direction != o.doorDirection;
        o.doorDirection = direction;
        o.isDoor = true;
    }
    if (changed)
        collectDoors();
}

void MapView::applyObjectStates(const std::map<std::uint32_t, ObjectState>& states) {
    for (const auto& [key, s] : states) {
        if (const auto at = objectByExtent_.find(key); at != objectByExtent_.end()) {
            auto& o = objects_[at->second];
            if (s.enabled)
                o.enabled = *s.enabled;
            if (s.imageOverride)
                o.slave = *s.imageOverride;
            if (s.locked)
                o.locked = *s.locked;
            if (s.status && static_cast<std::uint32_t>(*s.status) != o.status) {
                o.status = static_cast<std::uint32_t>(*s.status);
                o.statusTime = time_;
            }
        }
        if (s.enabled)
            if (const auto at = soundLoopsByExtent_.find(key); at != soundLoopsByExtent_.end())
                for (auto i : at->second)
                    soundLoops_[i].enabled = *s.enabled;
        if (const auto at = lightByExtent_.find(key); at != lightByExtent_.end()) {
            auto& l = lights_[at->second];
            if (s.enabled)
                l.enabled = *s.enabled;
            if (s.intensity)
                l.intensityOverride = *s.intensity;
            if (s.colour)
                l.colourOverride = *s.colour;
        }
    }
}

void MapView::sightBlockers(std::vector<SightBlocker>& out, const std::set<std::uint32_t>* live) const {
    for (auto i : shadowObjects_) {
        const auto& o = objects_[i];
        if (live && live->count(o.extent))
            continue;
        SightBlocker b;
        b.x0 = b.x1 = o.x;
        b.y0 = b.y1 = o.y;
        b.id = static_cast<std::uint32_t>(i) | 0x80000000u;
        if (o.art->classes & 0x80) {
            if (o.art->subclasses & 0x4)
                continue;
            const auto offset = facingOffset(o.isDoor ? o.doorDirection : 0);
            b.x1 = o.x + static_cast<float>(offset.first);
            b.y1 = o.y + static_cast<float>(offset.second);
        } else if (o.art->extentIsBox) {
            b.width = o.art->extentSize[0];
            b.height = o.art->extentSize[1];
        } else if (o.art->extentRadius > 0) {
            b.radius = o.art->extentRadius;
        } else {
            continue;
        }
        out.push_back(b);
    }
}

MapView::LightState MapView::lightState(const MapLight& light, int frame) const {
    LightState s;
    s.x = light.x;
    s.y = light.y;
    s.intensity = light.intensity;
    s.colour = light.colour;
    s.anti = light.anti;
    s.flicker = light.flicker;
    s.id = light.id;
    s.direction = light.direction;
    s.penumbra = light.penumbra;
    s.directed = light.directed;
    if (light.cone) {
        const auto c = light.cone->coneAt(frame, 30, light.x, light.y);
        s.direction = c.direction;
        s.penumbra = c.penumbra;
        s.coneValid = c.valid;
    }
    const std::uint16_t flags = static_cast<std::uint16_t>(light.animation >> 16);
    if (auto t = keyTiming(static_cast<int>(light.colourKeys.size()), light.colourStep, (flags & 1) != 0, frame);
        t.valid) {
        const auto& a = light.colourKeys[static_cast<std::size_t>(t.current)];
        const auto& b = light.colourKeys[static_cast<std::size_t>(t.next)];
        for (int i = 0; i < 3; ++i) {
            const float v =
                lerpKey(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)], light.colourStep, t.frames);
            s.colour[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
        }
    }
    const auto intensityStep = static_cast<std::uint16_t>(light.animation & 0xFFFF);
    if (auto t = keyTiming(static_cast<int>(light.intensityKeys.size()), intensityStep, (flags & 4) != 0, frame);
        t.valid)
        s.intensity = lerpKey(light.intensityKeys[static_cast<std::size_t>(t.current)],
                              light.intensityKeys[static_cast<std::size_t>(t.next)], intensityStep, t.frames);
    if (light.colourOverride)
        s.colour = *light.colourOverride;
    if (light.intensityOverride) {
        const float v = *light.intensityOverride;
        s.intensity = std::min(std::fabs(v), 63.0f);
        if (v < 0)
            s.anti = true;
    }
    return s;
}

} // namespace qorsdl
