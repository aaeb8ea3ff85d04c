#include "server/items/locks.h"

#include "server/items/inventory.h"
#include "server/players/awards.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

// Subclass bits of doors and chests.
constexpr std::uint32_t kGate = 0x4;
constexpr std::uint32_t kChestNW = 1u << 8, kChestNE = 1u << 9, kChestSE = 1u << 10, kChestSW = 1u << 11;
constexpr std::uint32_t kChestFacing = kChestNW | kChestNE | kChestSE | kChestSW;

constexpr std::uint8_t kMechanismLock = 5;
constexpr std::uint32_t kNoticeGap = 45; // frames between two lock notices
constexpr std::size_t kMaxKeySize = 48;
constexpr std::size_t kNoticeKeySize = 49;
constexpr float kRootHalf = 0.70710677f;
constexpr float kChestReach = 19;
constexpr float kDropSpread = 30;
constexpr float kPartnerReach = 34;
constexpr float kWallCell = 23;

std::string_view typeName(const ServerObject& o) {
    return o.typeAtom != nullptr ? std::string_view(o.typeAtom->name) : std::string_view();
}

// The first key of a type in a unit's inventory, in order.
ServerObject* carriedKey(World& w, const ServerObject& unit, std::string_view name) {
    for (std::uint32_t id : unit.inventory)
        if (ServerObject* o = w.objectById(id); o != nullptr && o->hasClass(KEY) && typeName(*o) == name)
            return o;
    return nullptr;
}

bool inQuest(const World& w) {
    return (w.flags & world_flag::Quest) != 0;
}

// The world's notice stamp: one lock notice in 45 frames for all doors and
// chests. Whether a notice may be given now.
bool noticeAllowed(const World& w, std::uint32_t frame) {
    return w.lockNoticeSet == 0 || frame - w.lockNoticeFrame > kNoticeGap;
}

void stampNotice(World& w, std::uint32_t frame) {
    w.lockNoticeFrame = frame;
    w.lockNoticeSet = 1;
}

void lockedSound(World& w, const ServerObject& door) {
    w.playSoundNamed((door.subclasses & kGate) ? "GateLocked" : "WoodenDoorLocked", door);
}

// A door that will not open for the toucher: the sound and the key, both
// kept to the world's notice stamp.
void doorNotice(Fight& ctx, const ServerObject& door, const ServerObject& toucher, std::string_view gateKey,
                std::string_view doorKey) {
    World& w = ctx.world;
    if (!noticeAllowed(w, ctx.frame))
        return;
    lockedSound(w, door);
    informKey(w, toucher, (door.subclasses & kGate) ? gateKey : doorKey);
    stampNotice(w, ctx.frame);
}

// The formatted notice of a lock that takes a key, with the lock's value.
void lockedNotice(Fight& ctx, const ServerObject& door, const ServerObject& toucher) {
    World& w = ctx.world;
    if (!noticeAllowed(w, ctx.frame))
        return;
    lockedSound(w, door);
    if (toucher.playerData) {
        const std::string_view key = (door.subclasses & kGate) ? "objcoll.c:GateLockedKey" : "objcoll.c:DoorLockedKey";
        std::vector<std::uint8_t> bytes(2 + kNoticeKeySize + 1, 0);
        bytes[0] = 0xF0;
        bytes[1] = 0x21;
        std::copy(key.begin(), key.end(), bytes.begin() + 2);
        bytes.back() = door.doorLock;
        w.queueMessage(std::move(bytes), 1, toucher.id);
    }
    stampNotice(w, ctx.frame);
}

void unlockOne(Fight& ctx, ServerObject& door) {
    World& w = ctx.world;
    door.doorLock = 0;
    if (inQuest(w))
        w.seams->quest->questDoorUnlocked(w, door);
}

// A double door: the door in the wall cell diagonally beside this one, by
// the way the door hangs.
void unlockPartner(Fight& ctx, const ServerObject& door) {
    World& w = ctx.world;
    const auto cell = w.doorCell(door.id);
    if (!cell)
        return;
    static constexpr std::array<std::pair<int, int>, 4> offsets{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    const std::uint8_t swing = door.doorCurrentSwing;
    if (swing % 8 != 0 || swing > 24)
        return;
    const auto [ox, oy] = offsets[swing / 8];
    const std::pair<std::int32_t, std::int32_t> partner{cell->first + ox, cell->second + oy};
    const float cx = kWallCell * static_cast<float>(cell->first), cy = kWallCell * static_cast<float>(cell->second);
    std::vector<std::uint32_t> found;
    w.objectGrid.query({cx - kPartnerReach, cy - kPartnerReach, cx + kPartnerReach, cy + kPartnerReach},
                       ObjectGrid::CellList::Box, [&](ServerObject& o) {
                           if (o.hasClass(DOOR) && o.id != door.id)
                               found.push_back(o.id);
                           return true;
                       });
    for (std::uint32_t id : found)
        if (ServerObject* o = w.objectById(id); o != nullptr && w.doorCell(id) == partner)
            unlockOne(ctx, *o);
}

void unlockWithKey(Fight& ctx, ServerObject& door, ServerObject& toucher, ServerObject& key) {
    World& w = ctx.world;
    unlockOne(ctx, door);
    if (inQuest(w))
        w.lastUnlockFrame = ctx.frame;
    unlockPartner(ctx, door);
    w.playSoundNamed("Unlock", door);
    if (key.holderId != 0 && key.holderId != toucher.id && inQuest(w) && w.sharedKeys != 0)
        if (const ServerObject* holder = w.objectById(key.holderId); holder != nullptr && holder->playerData)
            informKey(w, *holder, "GeneralPrint:KeyShared1");
    consumeItem(w, key);
}

void openChest(Fight& ctx, ServerObject& chest, ServerObject& toucher) {
    World& w = ctx.world;
    w.seams->device->objectDies(ctx, chest);
    if (ctx.things == nullptr)
        return;
    Items items = Items::of(ctx);
    if (!chest.inventory.empty()) {
        float dx = 0, dy = 0;
        if (chest.subclasses & kChestNW) {
            dx = -kRootHalf, dy = -kRootHalf;
        } else if (chest.subclasses & kChestNE) {
            dx = kRootHalf, dy = -kRootHalf;
        } else if (chest.subclasses & kChestSE) {
            dx = kRootHalf, dy = kRootHalf;
        } else if (chest.subclasses & kChestSW) {
            dx = -kRootHalf, dy = kRootHalf;
        } else {
            const float ux = toucher.x - chest.x, uy = toucher.y - chest.y;
            const float length = std::sqrt(ux * ux + uy * uy);
            if (length > 0)
                dx = ux / length, dy = uy / length;
        }
        float reach = kChestReach;
        if (chest.shapeKind == 2)
            reach += chest.shapeRadius;
        else if (chest.shapeKind == 3)
            reach += std::max(chest.shapeWidth, chest.shapeHeight) / 2;
        struct Point {
            float x, y;
        };
        const Point p0{chest.x + reach * dx, chest.y + reach * dy};
        std::array<Point, 3> points{p0, Point{p0.x - kDropSpread * dy, p0.y + kDropSpread * dx},
                                    Point{p0.x + kDropSpread * dy, p0.y - kDropSpread * dx}};
        const auto away = [&](const Point& p) {
            const float ex = p.x - toucher.x, ey = p.y - toucher.y;
            return ex * ex + ey * ey;
        };
        std::stable_sort(points.begin(), points.end(),
                         [&](const Point& a, const Point& b) { return away(a) > away(b); });
        for (Point& p : points)
            if (!w.seams->motion->traceRay(w, 1, chest.x, chest.y, p.x, p.y))
                p = {toucher.x, toucher.y};
        const std::vector<std::uint32_t> ids = chest.inventory;
        std::size_t next = 0;
        for (std::uint32_t id : ids) {
            ServerObject* item = w.objectById(id);
            if (item == nullptr || item->weight == 255 || item->hasClass(MONSTER))
                continue;
            item->flags |= NO_COLLIDE;
            items.drop(chest, *item, points[next].x, points[next].y);
            next = (next + 1) % points.size();
        }
    }
    items.dropAll(chest, false);
}

} // namespace

std::string_view lockKeyName(std::uint8_t lock) {
    switch (lock) {
        case 1:
            return "SilverKey";
        case 2:
            return "GoldKey";
        case 3:
            return "RubyKey";
        case 4:
            return "SapphireKey";
        default:
            return {};
    }
}

void consumeItem(World& world, ServerObject& item) {
    if (item.holderId != 0) {
        if (ServerObject* holder = world.objectById(item.holderId)) {
            if (holder->playerData)
                world.queueMessage(dropReport(item.id, item.typeId), 1, holder->id);
            eraseId(holder->inventory, item.id);
            item.holderId = 0;
        }
    }
    item.flags |= DESTROYED;
    world.deleteObject(item);
}

void informKey(World& world, const ServerObject& object, std::string_view key) {
    if (!object.playerData || key.empty() || key.size() > kMaxKeySize)
        return;
    world.queueMessage(informStringMessage(key, 0), 1, object.id);
}

void doorCollide(Fight& ctx, ServerObject& door, ServerObject* toucher) {
    if (toucher == nullptr || door.doorSwing != door.doorCurrentSwing)
        return;
    if (door.ownerId != 0) {
        if (ctx.frame < door.timer) {
            if (toucher->id != door.ownerId) {
                doorNotice(ctx, door, *toucher, "objcoll.c:GateLockedMagic", "objcoll.c:DoorLockedMagic");
                return;
            }
        } else {
            door.ownerId = 0;
        }
    }
    const std::uint8_t lock = door.doorLock;
    if (lock == 0)
        return;
    if (lock == kMechanismLock) {
        doorNotice(ctx, door, *toucher, "objcoll.c:GateLockedMechanism", "objcoll.c:DoorLockedMechanism");
        return;
    }
    const std::string_view keyName = lockKeyName(lock);
    // A door still held for its owner gives its owner the locked notice.
    if (keyName.empty() || door.ownerId != 0) {
        lockedNotice(ctx, door, *toucher);
        return;
    }
    World& w = ctx.world;
    ServerObject* key = carriedKey(w, *toucher, keyName);
    if (key == nullptr && toucher->playerData && inQuest(w) && w.sharedKeys != 0 && lock == 1)
        key = w.silverKeyHolder();
    if (key == nullptr && ctx.modeHooks != nullptr)
        key = ctx.modeHooks->keyFor(ctx, door, *toucher, keyName);
    if (key == nullptr) {
        lockedNotice(ctx, door, *toucher);
        return;
    }
    unlockWithKey(ctx, door, *toucher, *key);
}

void chestCollide(Fight& ctx, ServerObject& chest, ServerObject* toucher) {
    if (toucher == nullptr || !toucher->hasClass(PLAYER) || chest.hasFlag(DEAD))
        return;
    World& w = ctx.world;
    if (inQuest(w) && (chest.subclasses & kChestFacing)) {
        ServerObject* key = carriedKey(w, *toucher, "SilverKey");
        if (key == nullptr) {
            if (noticeAllowed(w, ctx.frame)) {
                w.playSoundNamed("QuestLockedChest", chest);
                informKey(w, *toucher, "objcoll.c:ChestLockedSilver");
                stampNotice(w, ctx.frame);
            }
            return;
        }
        consumeItem(w, *key);
        w.playSoundNamed("Unlock", chest);
    }
    openChest(ctx, chest, *toucher);
}

} // namespace qor::server
