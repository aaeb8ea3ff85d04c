#include "server/combat/walls.h"
#include "server/combat/combat_rules.h"

#include "server/world/directions.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

using namespace object_class;

namespace {

// The standing wall at a cell: none when open or broken.
WallCell* standingWall(World& w, std::int32_t x, std::int32_t y) {
    WallCell* c = w.wallCell(x, y);
    if (!c || c->broken || (c->secret && c->state == 3))
        return nullptr;
    return c;
}

const qor::things::WallRecord* materialOf(const qor::things::ThingDb& things, const WallCell& c) {
    return c.material < things.walls.size() ? &things.walls[c.material] : nullptr;
}

bool isMagicWall(const qor::things::WallRecord* m) {
    return m && m->name == "MagicWallSystemUseOnly";
}

} // namespace

bool Walls::breakWall(std::int32_t x, std::int32_t y) {
    WallCell* c = standingWall(world, x, y);
    if (!c || !c->breakable)
        return false;
    const float cx = static_cast<float>(x) * 23.0f + 11.5f, cy = static_cast<float>(y) * 23.0f + 11.5f;
    c->health = 0;
    const qor::things::WallRecord* m = materialOf(things, *c);
    world.seams->sound->playSoundAt(
        world, (m && !m->breakSound.empty()) ? std::string_view(m->breakSound) : "WallDestroyed", cx, cy);
    world.queuePointMessage(0x8A, cx, cy);
    if (!(world.flags & world_flag::Quest) && m && !m->debris.empty()) {
        const int count = static_cast<int>(m->debris.size());
        int index = qor::uniformInt(rng, 0, count - 1);
        const int pieces = qor::uniformInt(rng, 3, 6);
        for (int i = 0; i < pieces; ++i) {
            const float ox = static_cast<float>(qor::uniformInt(rng, -2, 2));
            const float oy = static_cast<float>(qor::uniformInt(rng, -2, 2));
            const float strength = static_cast<float>(qor::uniformInt(rng, 4, 10));
            spawnDebris(m->debris[static_cast<std::size_t>(index)], cx + ox, cy + oy, strength, cx, cy);
            index = (index + 1) % count;
        }
    }
    if (isMagicWall(m)) {
        world.seams->spell->removeMagicWall(world, x, y);
    } else {
        c->broken = 1;
        world.noteWallChange();
        const auto idx = static_cast<std::uint16_t>(c->listIndex);
        world.queueMessage({0x3A, static_cast<std::uint8_t>(idx & 0xFF), static_cast<std::uint8_t>(idx >> 8)}, 1, 0);
    }
    return true;
}

void Walls::damageWall(std::int32_t x, std::int32_t y, int amount, ServerObject* source) {
    WallCell* c = standingWall(world, x, y);
    if (!c)
        return;
    const qor::things::WallRecord* m = materialOf(things, *c);
    if (!c->breakable) {
        if (source)
            world.seams->sound->wallImpactEffect(world, *source, c->material);
        return;
    }
    if ((world.flags & world_flag::Quest) && isMagicWall(m) && source) {
        ServerObject* o = source;
        for (int steps = 0; o && steps < 16; ++steps) {
            if (o->hasClass(PLAYER)) {
                breakWall(x, y);
                return;
            }
            o = o->ownerId ? world.objectById(o->ownerId) : nullptr;
        }
    }
    // A hit of 0 or less (an out-of-range product arrives as INT_MIN) wears
    // nothing and breaks nothing.
    if (amount <= 0)
        return;
    if (amount >= c->health) {
        breakWall(x, y);
        return;
    }
    c->health = static_cast<std::uint8_t>(c->health - amount);
    const float cx = static_cast<float>(x) * 23.0f + 11.5f, cy = static_cast<float>(y) * 23.0f + 11.5f;
    if (m && !m->debris.empty()) {
        const int pick = qor::uniformInt(rng, 0, static_cast<int>(m->debris.size()) - 1);
        const float strength = static_cast<float>(qor::uniformInt(rng, 10, 20));
        spawnDebris(m->debris[static_cast<std::size_t>(pick)], cx, cy, strength, cx, cy);
    }
    if (source)
        world.seams->sound->wallHitSound(world, *source, c->material);
}

bool Walls::damageWallsInArea(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int amount, float px,
                              float py, float radius, ServerObject* source) {
    bool hasFacing = false;
    DirectionVector facing{};
    float cx = px, cy = py;
    if (source) {
        ServerObject* holder = source->holderId ? world.objectById(source->holderId) : nullptr;
        if (source->hasClass(MONSTER | PLAYER)) {
            hasFacing = true;
            facing = directionVector(static_cast<std::uint8_t>(source->facing));
            cx = source->x;
            cy = source->y;
        } else if (source->hasClass(WEAPON | WAND) && holder) {
            hasFacing = true;
            facing = directionVector(static_cast<std::uint8_t>(holder->facing));
            cx = holder->x;
            cy = holder->y;
        }
    }
    // At most 32 walls are struck by one blow: their cells fit on the stack.
    std::array<std::pair<std::int32_t, std::int32_t>, 32> taken;
    std::size_t count = 0;
    for (std::int32_t y = y0; y <= y1 && count < taken.size(); ++y)
        for (std::int32_t x = x0; x <= x1 && count < taken.size(); ++x) {
            if (!standingWall(world, x, y))
                continue;
            const float wx = static_cast<float>(x) * 23.0f + 11.5f, wy = static_cast<float>(y) * 23.0f + 11.5f;
            const float dx = wx - cx, dy = wy - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (!(d < radius))
                continue;
            if (hasFacing && d != 0 && (facing.x * dx + facing.y * dy) / (d + 0.5f) <= 0.5f)
                continue;
            WallHit hit;
            if (!world.seams->motion->traceRayHit(world, 1, px, py, wx, wy, hit) && !(hit.cellX == x && hit.cellY == y))
                continue;
            taken[count++] = {x, y};
        }
    for (std::size_t i = 0; i < count; ++i)
        damageWall(taken[i].first, taken[i].second, amount, source);
    return count != 0;
}

void Walls::spawnDebris(std::string_view typeName, float x, float y, float strength, float fromX, float fromY) {
    const std::string name = typeName.empty() ? std::string("Brick0") : std::string(typeName);
    if (!things.find(name))
        return;
    ServerObject* o = world.createObject(things, name, x, y);
    if (!o)
        return;
    o->flags |= object_flag::ACTIVE;
    o->createdFrame = frame;
    o->resendMask = -1;
    world.seams->motion->pushAway(world, *o, fromX, fromY, strength);
}

bool CombatRules::damageWallsInArea(Fight& ctx, int x0, int y0, int x1, int y1, int amount, float px, float py,
                                    float radius, ServerObject* source) {
    if (!ctx.things)
        return false;
    Walls walls{ctx.world, *ctx.things, ctx.rng, ctx.frame};
    return walls.damageWallsInArea(x0, y0, x1, y1, amount, px, py, radius, source);
}

} // namespace qor::server
