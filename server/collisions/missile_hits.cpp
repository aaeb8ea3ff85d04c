// What a missile touches on its path: the contact at the end of one
// sub-step, the wider swept search of a missile with a custom hit radius,
// doors as thin segments, and the hit shapes game modes set.

#include "server/collisions/missile_hits.h"

#include "server/creatures/missile_touch.h"
#include "server/motion/contact_rules.h"
#include "server/motion/sight.h"
#include "server/world/fight.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint8_t kindCircle = 2;
constexpr std::uint8_t kindBox = 3;
constexpr std::uint32_t doorGate = 0x4; // the GATE subclass of doors
constexpr float rootHalf = 0.70710678f;

int clampCell(int c) {
    return std::clamp(c, 0, gridCells - 1);
}

// Whether the missile's path from (x0, y0) to (x1, y1) crosses the door's leaf.
bool crossesDoor(const ServerObject& door, float x0, float y0, float x1, float y1) {
    const qor::DirectionStep o = circleOffset32(door.doorCurrentSwing);
    const Segment leaf{door.x, door.y, door.x + static_cast<float>(o.x), door.y + static_cast<float>(o.y)};
    return segmentsCross(Segment{x0, y0, x1, y1}, leaf);
}

bool isSolidDoor(const ServerObject& o) {
    return (o.classes & DOOR) && !(o.subclasses & doorGate);
}

// Whether a circle of radius r about (cx, cy) reaches the box placed about
// (bx, by): the box's sides run along the diagonals.
bool circleTouchesBox(const ServerObject& box, float bx, float by, float cx, float cy, float r) {
    const float dx = cx - bx, dy = cy - by;
    const float u = std::fabs((dx + dy) * rootHalf) - box.shapeWidth * 0.5f;
    const float v = std::fabs((dy - dx) * rootHalf) - box.shapeHeight * 0.5f;
    const float eu = std::max(u, 0.0f), ev = std::max(v, 0.0f);
    return eu * eu + ev * ev <= r * r;
}

float reachOf(const ServerObject& m) {
    if (m.shapeKind == kindCircle)
        return m.shapeRadius;
    if (m.shapeKind == kindBox)
        return std::max(m.shapeWidth, m.shapeHeight) * 0.5f;
    return 0;
}

// Whether the object's shape at its destination overlaps the missile at (x, y).
bool overlapsMissile(const ServerObject& o, float x, float y, float reach) {
    if (o.shapeKind == kindCircle) {
        const float dx = o.newX - x, dy = o.newY - y;
        const float sum = o.shapeRadius + reach;
        return dx * dx + dy * dy <= sum * sum;
    }
    if (o.shapeKind == kindBox)
        return containsPoint(o, x, y) || circleTouchesBox(o, o.newX, o.newY, x, y, reach);
    return false;
}

GridBox boundsAt(const ServerObject& m, float x, float y) {
    if (m.shapeKind == kindCircle || m.shapeKind == kindBox)
        return shapeBox(m, x, y);
    return {x, y, x, y};
}

void refreshGridBox(World& world, ServerObject& object) {
    if (world.objectGrid.isLinked(object))
        world.moveObject(object, nullptr, object.x, object.y);
}

void dropRecordIfPlain(ServerObject& object) {
    const ShapeOverride* s = object.altShape.get();
    if (s && !s->inUse && s->burstScale == 1.0f && s->drawScale == 1.0f)
        object.altShape.reset();
}

} // namespace

bool containsPoint(const ServerObject& o, float x, float y) {
    if (o.shapeKind == kindCircle) {
        const float dx = x - o.newX, dy = y - o.newY;
        return dx * dx + dy * dy <= o.shapeRadius * o.shapeRadius;
    }
    if (o.shapeKind == kindBox)
        return boxCrossesSegment(o, o.newX, o.newY, x, y);
    return false;
}

ServerObject* Fight::missileHitAt(ServerObject& m, float fromX, float fromY, float toX, float toY) {
    if (m.altShape && m.altShape->inUse)
        return missileSweep(m, fromX, fromY, toX, toY);
    ObjectGrid& grid = world.objectGrid;
    const int cx = clampCell(gridCellOf(toX)), cy = clampCell(gridCellOf(toY));
    const std::size_t list = static_cast<std::size_t>(ObjectGrid::CellList::Box);
    float px = toX, py = toY;
    ServerObject* found = nullptr;
    for (std::uint32_t v = grid.cells[static_cast<std::size_t>(cx * gridCells + cy)][list]; v != 0;) {
        const GridEntry& entry = grid.entries[(v - 1) / 5];
        v = grid.linkNext[v - 1];
        ServerObject* o = entry.object;
        if (!o || o == &m)
            continue;
        if (o->classes & DOOR) {
            if (!isSolidDoor(*o))
                continue; // missiles fly through gates
            if (crossesDoor(*o, fromX, fromY, toX, toY)) {
                found = o;
                // What lies beyond a shut door is not reached.
                px = fromX;
                py = fromY;
            }
            continue;
        }
        if (missileCanHit(world, m, *o) != 0 && containsPoint(*o, px, py))
            found = o;
    }
    return found;
}

ServerObject* Fight::missileSweep(ServerObject& m, float fromX, float fromY, float toX, float toY) {
    const float reach = reachOf(m);
    ShapeOverride* record = m.altShape.get();
    std::uint32_t owner = 0;
    if (m.ownerId != 0 && (!record || record->objectId != m.ownerId)) {
        const ServerObject* o = world.objectById(m.ownerId);
        if (!o || !overlapsMissile(*o, toX, toY, reach)) {
            if (!record)
                record = &m.altShape.make();
            record->objectId = m.ownerId;
        } else {
            owner = m.ownerId;
        }
    }
    const GridBox a = boundsAt(m, fromX, fromY), b = boundsAt(m, toX, toY);
    const GridBox area{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                       std::max(a.maxY, b.maxY)};
    ServerObject* found = nullptr;
    world.objectGrid.query(area, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &m)
            return true;
        if (o.classes & DOOR) {
            if (isSolidDoor(o) && crossesDoor(o, fromX, fromY, toX, toY))
                found = &o;
            return true;
        }
        if (missileCanHit(world, m, o) == 0)
            return true;
        if (o.id == owner) {
            // Until it has flown clear, the missile touches its owner only
            // with its centre.
            if (containsPoint(o, toX, toY))
                found = &o;
        } else if (overlapsMissile(o, toX, toY, reach)) {
            found = &o;
        }
        return true;
    });
    return found;
}

HitRadiusLimits hitRadiusLimits(const ServerObject& o) {
    std::uint8_t kind = o.shapeKind;
    float radius = o.shapeRadius, width = o.shapeWidth, height = o.shapeHeight;
    if (const ShapeOverride* s = o.altShape.get(); s && s->inUse) {
        kind = s->kind;
        radius = s->radius;
        width = s->width;
        height = s->height;
    }
    if (kind == kindCircle)
        return {1, 4 * radius};
    if (kind == kindBox)
        return {1, 4 * (std::max(width, height) * 0.5f)};
    return {1, 32};
}

void setHitRadius(World& world, ServerObject& o, float radius) {
    ShapeOverride& s = o.altShape ? *o.altShape : o.altShape.make();
    if (!s.inUse) {
        s.kind = o.shapeKind;
        s.radius = o.shapeRadius;
        s.width = o.shapeWidth;
        s.height = o.shapeHeight;
        s.inUse = 1;
    }
    if (s.kind == kindBox) {
        const float half = std::max(s.width, s.height) * 0.5f;
        const float scale = half > 0 ? radius / half : 1.0f;
        o.shapeKind = kindBox;
        o.shapeWidth = s.width * scale;
        o.shapeHeight = s.height * scale;
    } else {
        o.shapeKind = kindCircle;
        o.shapeRadius = radius;
    }
    refreshGridBox(world, o);
}

void restoreHitRadius(World& world, ServerObject& o) {
    ShapeOverride* s = o.altShape.get();
    if (!s || !s->inUse)
        return;
    o.shapeKind = s->kind;
    o.shapeRadius = s->radius;
    o.shapeWidth = s->width;
    o.shapeHeight = s->height;
    s->inUse = 0;
    dropRecordIfPlain(o);
    refreshGridBox(world, o);
}

void setBurstScale(ServerObject& o, float scale) {
    if (scale != 1.0f) {
        (o.altShape ? *o.altShape : o.altShape.make()).burstScale = scale;
    } else if (o.altShape) {
        o.altShape->burstScale = 1.0f;
        dropRecordIfPlain(o);
    }
}

void setDrawScale(ServerObject& o, float scale) {
    if (scale != 1.0f) {
        (o.altShape ? *o.altShape : o.altShape.make()).drawScale = scale;
    } else if (o.altShape) {
        o.altShape->drawScale = 1.0f;
        dropRecordIfPlain(o);
    }
}

float burstScale(const ServerObject& o) {
    return o.altShape ? o.altShape->burstScale : 1.0f;
}

float drawScale(const ServerObject& o) {
    return o.altShape ? o.altShape->drawScale : 1.0f;
}

} // namespace qor::server
