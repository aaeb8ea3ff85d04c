// Items leaving an inventory: taken out with their reports, placed on the
// ground, dropped by their drop handlers, a player's drop request, and the
// scatter of a whole inventory round its holder.

#include "server/items/inventory.h"
#include "server/items/item_rules.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t kNpc = 0x10;
constexpr std::uint32_t kMultiplayer = 0x2000;
constexpr std::uint32_t kWeaponsRespawn = 0x2;
constexpr std::uint32_t kDefaultDecay = 300;
constexpr std::uint32_t kLongDecay = 750;
constexpr float kDropReach = 75;
constexpr std::uint32_t kCrownAtom = 130;

constexpr std::array<std::string_view, 19> kUndroppable{
    "BookOfOblivion",        "OblivionHalberd",   "OblivionHeart",
    "OblivionWierdling",     "OblivionOrb",       "AmuletOfClarity",
    "AmuletOfTeleportation", "BridgeGuardsBoots", "Spectacles",
    "MatildasCloak",         "ThaviusStaff",      "BlueOrbKeyOfTheLich",
    "RedOrbKeyOfTheLich",    "SilverKey",         "GoldKey",
    "SapphireKey",           "RubyKey",           "SponsorshipLetter",
    "MayorsScepter"};

std::string_view typeName(const ServerObject& o) {
    return o.typeAtom ? std::string_view(o.typeAtom->name) : std::string_view();
}

std::string_view handlerName(const HandlerAtom* atom) {
    return atom ? std::string_view(atom->name) : std::string_view();
}

bool multiplayerNotQuest(const World& w) {
    return (w.flags & (world_flag::Quest | kMultiplayer)) == kMultiplayer;
}

} // namespace

// The food sound table shared by drops and pickups.
std::string_view foodSound(const ServerObject& item, bool pickup) {
    struct Row {
        std::uint32_t subclass, material;
        std::string_view drop, pick;
    };
    static constexpr std::array<Row, 4> rows{{{0, 0x1, "MeatDrop", "MeatPickup"},
                                              {0x2, 0, "AppleDrop", "ApplePickup"},
                                              {0x4, 0, "PotionDrop", "PotionPickup"},
                                              {0x80, 0, "ShroomDrop", "ShroomPickup"}}};
    for (const Row& r : rows)
        if ((r.subclass & item.subclasses) || (r.material & item.material))
            return pickup ? r.pick : r.drop;
    return {};
}

void Items::takeOutOfInventory(ServerObject& holder, ServerObject& item) const {
    const bool ctf = (world->flags & world_flag::CaptureTheFlag) != 0;
    const bool broadcast = (world->flags & world_flag::Quest) || world->reportDeathDequips || !holder.hasFlag(DEAD) ||
                           !item.hasClass(item_mask::Modifiable);
    if (holder.playerData && item.hasClass(FLAG) && ctf) {
        holder.playerData->weaponClasses &= ~1u;
        if (broadcast) {
            std::vector<std::uint8_t> bytes{item_message::ReportWeaponDequip};
            qor::appendU16(bytes, holder.id);
            const std::uint32_t bit = weaponBitOf(item);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>((bit >> (8 * i)) & 0xFF));
            sendToAll(std::move(bytes));
        }
    }
    if (!holder.playerData && holder.hasClass(MONSTER))
        world->seams->item->creatureReleasesItem(*world, holder, item);
    unequip(holder, item, false, broadcast);
    if (holder.playerData) {
        sendTo(holder, dropReport(item.id, item.typeId));
    }
    eraseId(holder.inventory, item.id);
    item.holderId = 0;
    world->clearOwner(item);
}

void Items::placeOnGround(ServerObject& item, float x, float y) const {
    item.flags = (item.flags & 0x35e9fedbu) | ACTIVE;
    if (multiplayerNotQuest(*world) && (typeName(item) == "Gold" || item.hasClass(0x3001110)) &&
        !item.hasClass(MISSILE))
        item.flags |= NO_COLLIDE;
    item.timer = item.createdFrame = static_cast<std::uint32_t>(frame);
    item.vx = item.vy = 0;
    item.resendMask = -1;
    item.x = item.newX = item.frameStartX = x;
    item.y = item.newY = item.frameStartY = y;
    world->newObjectIds.push_back(item.id);
}

bool Items::dropOnGround(ServerObject& unit, ServerObject& item, float x, float y) const {
    if (item.holderId != unit.id)
        return false;
    if (unit.hasClass(PLAYER) &&
        std::find(kUndroppable.begin(), kUndroppable.end(), typeName(item)) != kUndroppable.end()) {
        if (!unit.hasFlag(DEAD) && !unit.destroyed()) {
            inform(unit, "drop.c:CantDropThat");
            world->playSoundNamed("NoCanDo", unit, 2, unit.id);
        }
        return false;
    }
    takeOutOfInventory(unit, item);
    placeOnGround(item, x, y);
    if (item.hasClass(WEAPON) && weaponBitOf(item) == 0x4) {
        for (std::uint32_t id : unit.inventory) {
            ServerObject* o = world->objectById(id);
            if (o && o->hasClass(WEAPON) && weaponBitOf(*o) == item_mask::QuiverBit && !o->hasFlag(EQUIPPED) &&
                o->endlessCharges) {
                takeOutOfInventory(unit, *o);
                o->flags |= DESTROYED;
                world->deleteObject(*o);
                break;
            }
        }
    }
    if (item.hasClass(KEY))
        world->playSoundNamed("KeyDrop", item);
    if (item.hasClass(FLAG)) {
        std::minstd_rand fallback;
        Fight ctx = fight(fallback);
        world->seams->mode->flagDropped(ctx, unit, item);
    }
    if (!(world->flags & (world_flag::Solo | world_flag::Quest)) && !item.hasFlag(RESPAWN) && !item.hasClass(FLAG) &&
        typeName(item) != "Glyph")
        item.decayFrame = static_cast<std::uint32_t>(frame) + kDefaultDecay;
    item.resendMask = -1;
    return true;
}

bool Items::dropByHandler(ServerObject& unit, ServerObject& item, float x, float y) const {
    if (multiplayerNotQuest(*world) && item.hasClass(0x3001010))
        item.flags |= NO_COLLIDE;
    const std::string_view handler = handlerName(item.dropAtom);
    const bool soloOrQuest = (world->flags & (world_flag::Solo | world_flag::Quest)) != 0;
    const std::uint32_t longDecay = static_cast<std::uint32_t>(frame) + kLongDecay;
    if (handler == "CrownDrop") {
        std::minstd_rand fallback;
        Fight ctx = fight(fallback);
        world->seams->mode->dropCrown(ctx, unit, item, x, y);
        return true;
    }
    if (handler == "GlyphDrop" || handler == "TrapDrop") {
        if (world->seams->motion->tileBit(*world, x, y)) {
            world->playSoundNamed("NoCanDo", unit, 2, unit.id);
            return false;
        }
        const bool dropped = dropOnGround(unit, item, x, y);
        world->changeOwner(&unit, item);
        if (dropped && handler == "GlyphDrop" && item.glyphData) {
            item.glyphData->pointX = x;
            item.glyphData->pointY = y;
            const double angle = std::atan2(static_cast<double>(unit.y - y), static_cast<double>(unit.x - x));
            const float turn = static_cast<float>((angle + 6.2831854820251465) * 40.7436637878418 + 0.5);
            item.facing = static_cast<std::uint16_t>(qor::floatToInt32(turn) & 0xFF);
            world->playSoundNamed("TrapDrop", item);
        }
        return dropped;
    }
    if (!dropOnGround(unit, item, x, y))
        return false;
    if (handler == "WeaponDrop" || handler == "ArmorDrop") {
        if (handler == "WeaponDrop")
            world->playWeaponDropSound(item);
        else
            world->playArmorDropSound(item);
        if (!soloOrQuest && (world->ruleFlags & kWeaponsRespawn))
            item.decayFrame = longDecay;
    } else if (handler == "PotionDrop") {
        world->playSoundNamed("PotionDrop", item);
        if (!soloOrQuest)
            item.decayFrame = longDecay;
    } else if (handler == "FoodDrop") {
        if (!(world->flags & world_flag::Solo))
            item.decayFrame = longDecay;
        if (const std::string_view sound = foodSound(item, false); !sound.empty())
            world->playSoundNamed(sound, unit);
    } else if (handler.starts_with("AudEventDrop ")) {
        world->playSoundNamed(handler.substr(13), unit);
    }
    return true;
}

bool Items::drop(ServerObject& unit, ServerObject& item, float x, float y) const {
    if (!dropByHandler(unit, item, x, y))
        return false;
    if (world->modeHooks && (item.watchBits & 0x10))
        world->modeHooks->dropped(*world, unit, item);
    return true;
}

bool Items::tryDrop(ServerObject& unit, ServerObject& item, float x, float y) const {
    if (item.holderId != unit.id)
        return false;
    const float dx = x - unit.x;
    const float dy = y - unit.y;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (d > kDropReach) {
        const float ds = static_cast<float>(d);
        x = dx * kDropReach / ds + unit.x;
        y = dy * kDropReach / ds + unit.y;
    }
    if (world->seams->motion->traceRay(*world, 0, unit.x, unit.y, x, y))
        return drop(unit, item, x, y);
    inform(unit, "drop.c:DropNotAllowed");
    world->playSoundNamed("NoCanDo", unit, 2, unit.id);
    return false;
}

void Items::dropAll(ServerObject& unit, bool onlyGameItems) const {
    auto goes = [&](const ServerObject& item) {
        if (onlyGameItems)
            return (item.typeAtom && item.typeAtom->id == kCrownAtom) || item.hasClass(FLAG);
        if (unit.hasClass(MONSTER | PLAYER) && item.hasFlag(NO_AUTO_DROP) && !item.destroyed())
            return false;
        return true;
    };
    const std::vector<std::uint32_t> ids = unit.inventory;
    double widest = 0;
    for (std::uint32_t id : ids)
        if (const ServerObject* o = world->objectById(id); o && goes(*o))
            widest = std::max(widest, static_cast<double>(o->shapeRadius));
    const float s = static_cast<float>(2 * widest + 6);
    std::minstd_rand fallback;
    std::minstd_rand& random = rng ? *rng : fallback;
    const float ux = unit.x, uy = unit.y;
    int g = 3, h = 2, side = 0, c = 0, e = 0, r = 1;
    bool placedThisRing = false;
    std::size_t next = 0;
    auto nextItem = [&]() -> ServerObject* {
        for (; next < ids.size(); ++next) {
            ServerObject* o = world->objectById(ids[next]);
            if (o && o->holderId == unit.id && goes(*o))
                return o;
        }
        return nullptr;
    };
    while (ServerObject* item = nextItem()) {
        const float px = ux + static_cast<float>(e) * s + randomFloat(random, -3, 3);
        const float py = uy + static_cast<float>(r) * s + randomFloat(random, -3, 3);
        if (world->seams->motion->traceRay(*world, 1, ux, uy, px, py)) {
            drop(unit, *item, px, py);
            ++next;
            placedThisRing = true;
        }
        if (c != h) {
            ++c;
        } else if (side < 3 && c != 0) {
            ++side;
            c = 1;
        } else {
            if (!placedThisRing) {
                for (; next < ids.size(); ++next) {
                    ServerObject* o = world->objectById(ids[next]);
                    if (o && o->holderId == unit.id && goes(*o))
                        drop(unit, *o, ux, uy);
                }
                return;
            }
            g += 2;
            h = c + 2;
            c = 1;
            side = 0;
            const int d = -(g / 2);
            r = -d;
            e = d + 1;
            placedThisRing = false;
            continue;
        }
        switch (side) {
            case 0:
                ++e;
                break;
            case 1:
                --r;
                break;
            case 2:
                --e;
                break;
            default:
                ++r;
                break;
        }
    }
}

void ItemRules::dropAll(Fight& ctx, ServerObject& carrier) {
    Items::of(ctx).dropAll(carrier, false);
}

} // namespace qor::server
