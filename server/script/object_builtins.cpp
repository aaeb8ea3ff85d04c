#include "server/script/object_builtins.h"

#include "qor/map/xfer_enchantments.h"
#include "qor/things/spells.h"
#include "qor/things/thing_type.h"
#include "server/creatures/creature_services.h"
#include "server/creatures/sensing.h"
#include "server/items/inventory.h"
#include "server/items/item_prices.h"
#include "server/maps/group_ops.h"
#include "server/motion/wall_grid.h"
#include "server/players/player_levels.h"
#include "server/script/object_builtins_orders.h"
#include "server/world/builtin_args.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/host_client.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace qor::server {

namespace {

using namespace object_flag;
using namespace object_class;
namespace orders = object_orders;

constexpr std::uint8_t kScriptPower = 5;
constexpr float kSightBox = 512.0f;
constexpr float kDropRadius = 50.0f;
constexpr std::int32_t kPriceCeiling = 999999;
constexpr std::uint32_t kOblivionStaffs = 0x7800000; // weapon subclasses: halberd, heart, wierdling, orb
constexpr std::array<std::string_view, 4> kOblivionTypes = {"OblivionHalberd", "OblivionHeart", "OblivionWierdling",
                                                            "OblivionOrb"};

std::string_view typeName(const ServerObject& o) {
    return o.typeAtom ? o.typeAtom->view() : std::string_view{};
}

bool solo(const World& w) {
    return (w.flags & world_flag::Solo) != 0;
}

// A spell named by a script: none for an unknown name and for "SPELL_INVALID".
std::optional<std::uint32_t> spellNamed(std::string_view name) {
    std::optional<std::uint32_t> id = qor::things::spellId(name);
    if (id && *id == 0)
        return std::nullopt;
    return id;
}

std::optional<std::uint32_t> enchantmentNamed(std::string_view name) {
    const std::uint32_t bit = enchantmentIndex(name);
    if (bit == noEnchantment)
        return std::nullopt;
    return bit;
}

// The bit of a class name, none for a name that is not one of the 32.
std::optional<unsigned> classBit(std::string_view name) {
    for (std::size_t i = 0; i < qor::things::classNames.size(); ++i)
        if (qor::things::classNames[i] == name)
            return static_cast<unsigned>(i);
    return std::nullopt;
}

// The bit of a subclass name at its place in the first list that holds it.
std::optional<unsigned> subclassBit(std::string_view name) {
    for (const auto& list : qor::things::subclassNames)
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == name)
                return static_cast<unsigned>(i);
    return std::nullopt;
}

// Whether `owner` is the unit or stands in its owner chain (followed to its
// end; a chain longer than the world's objects has a loop and ends there).
bool ownedThrough(const World& w, const ServerObject* unit, const ServerObject* owner) {
    if (unit == nullptr || owner == nullptr)
        return false;
    if (unit == owner)
        return true;
    std::uint32_t id = unit->ownerId;
    for (std::size_t steps = 0; id != 0 && steps <= w.objects.size(); ++steps) {
        const ServerObject* o = w.objectById(id);
        if (o == nullptr)
            return false;
        if (o == owner)
            return true;
        id = o->ownerId;
    }
    return false;
}

// The objects a group reaches, through groups of groups too.
std::vector<ServerObject*> membersOf(World& w, std::uint32_t group) {
    std::vector<ServerObject*> out;
    walkGroup(w, group, [&](ServerObject& o) { out.push_back(&o); });
    return out;
}

void raise(ServerObject& o, float height) {
    if (height == o.z)
        return;
    o.z = height;
    o.resendMask = -1;
    o.zDirty = o.reportMask(height != 0.0f ? o.zDirty : 0);
}

void lookWithAngle(ServerObject& o, std::int32_t angle) {
    const auto facing = static_cast<std::uint8_t>(((angle % 256) + 256) % 256);
    o.facing = facing;
    if (o.monsterData)
        o.monsterData->wantedDirection = facing;
}

void lookAt(ServerObject& unit, const ServerObject& target) {
    const std::uint8_t facing = directionOf(target.x - unit.x, target.y - unit.y);
    unit.facing = facing;
    if (unit.monsterData)
        unit.monsterData->wantedDirection = facing;
}

// Adds strength times the unit vector away from a point; a unit standing on
// the point has no direction to be pushed in and is left alone.
void pushAwayFrom(ServerObject& o, float strength, float dx, float dy) {
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    o.pushX += static_cast<float>(strength * (dx / length));
    o.pushY += static_cast<float>(strength * (dy / length));
}

std::uint32_t handleOf(const ServerObject* o) {
    return o != nullptr ? o->scriptId : 0;
}

// The object after `item` in its holder's list; null at the end, without a
// holder or when the item is not in the list.
ServerObject* itemAfter(World& w, const ServerObject& item) {
    ServerObject* holder = item.holderId != 0 ? w.objectById(item.holderId) : nullptr;
    if (holder == nullptr)
        return nullptr;
    const auto& list = holder->inventory;
    auto it = std::find(list.begin(), list.end(), item.id);
    if (it == list.end() || ++it == list.end())
        return nullptr;
    return w.objectById(*it);
}

bool holds(const ServerObject& holder, const ServerObject& item) {
    return item.holderId == holder.id &&
           std::find(holder.inventory.begin(), holder.inventory.end(), item.id) != holder.inventory.end();
}

std::minstd_rand& randomOf(World& w, std::minstd_rand& fallback) {
    return w.rng ? *w.rng : fallback;
}

bool dropNear(World& w, ServerObject& holder, ServerObject& item) {
    // Only what the holder carries can be dropped: some drop handlers do not
    // look at the holder themselves.
    if (!holds(holder, item))
        return false;
    std::minstd_rand fallback;
    const RayPoint p = w.clearPointNear(randomOf(w, fallback), holder.x, holder.y, kDropRadius);
    return Items::of(w).drop(holder, item, p.x, p.y);
}

// The carried item a player over his pickup limit gives up: the cheapest
// loose one a shop would take (the first of equal prices).
ServerObject* cheapestLooseItem(World& w, const ServerObject& player) {
    ServerObject* best = nullptr;
    std::int32_t bestPrice = kPriceCeiling;
    for (std::uint32_t id : player.inventory) {
        ServerObject* o = w.objectById(id);
        if (o == nullptr || o->hasClass(FOOD) || o->hasFlag(EQUIPPED) || typeName(*o) == "Glyph" || isQuestItem(*o))
            continue;
        const std::int32_t price = w.price(w.modifierTable, price_mode::Buy, nullptr, *o);
        if (price < bestPrice) {
            bestPrice = price;
            best = o;
        }
    }
    return best;
}

bool pickup(World& w, ObjectBuiltinState& state, ServerObject* taker, ServerObject* item) {
    if (taker == nullptr || item == nullptr)
        return false;
    // A script may name any object: a unit is never carried, least of all by
    // itself.
    if (item == taker || item->hasClass(PLAYER | MONSTER))
        return false;
    const bool limited = solo(w) && taker->hasClass(PLAYER);
    if (limited) {
        if (w.frame != state.pickupFrame) {
            state.pickupFrame = w.frame;
            state.pickupCount = 0;
            state.pickupWarned = 0;
        }
        const int limit = w.hostClient ? w.hostClient->itemAllowance(static_cast<std::uint16_t>(item->typeId), 1)
                                       : HostClient::kNoItemLimit;
        if (state.pickupCount >= limit) {
            if (ServerObject* cheapest = cheapestLooseItem(w, *taker))
                dropNear(w, *taker, *cheapest);
            if (state.pickupWarned == 0) {
                w.informText(*taker, "pickup.c:CarryingTooMuch");
                state.pickupWarned = 1;
            }
        }
    }
    const bool gold = typeName(*item) == "Gold";
    if (!Items::of(w).playerPickUp(*taker, *item, true))
        return false;
    if (limited && !gold)
        ++state.pickupCount;
    return true;
}

void setHalberd(World& w, std::int32_t kind) {
    ServerObject* player = soloPlayer(w);
    if (player == nullptr || kind < 0 || kind >= static_cast<std::int32_t>(kOblivionTypes.size()))
        return;
    const Items items = Items::of(w);
    bool wasEquipped = false;
    for (std::uint32_t id : player->inventory) {
        ServerObject* o = w.objectById(id);
        if (o != nullptr && o->hasClass(WEAPON) && (o->subclasses & kOblivionStaffs)) {
            wasEquipped = o->hasFlag(EQUIPPED);
            items.takeOutOfInventory(*player, *o);
            w.deleteObject(*o);
            break;
        }
    }
    ServerObject* staff = items.giveNewItem(*player, kOblivionTypes[static_cast<std::size_t>(kind)], 0xFFFFFFFFu, true);
    if (staff != nullptr && wasEquipped)
        items.equip(*player, *staff);
}

void changeGold(World& w, ServerObject& player, std::int32_t amount) {
    if (!player.hasClass(PLAYER))
        return;
    if (amount < 0)
        spendGold(player, 0u - static_cast<std::uint32_t>(amount));
    else
        w.giveGold(player, static_cast<std::uint32_t>(amount));
}

bool isGroupForm(unsigned id) {
    switch (id) {
        case 14:
        case 30:
        case 52:
        case 56:
        case 58:
        case 98:
        case 140:
        case 142:
        case 144:
        case 146:
        case 148:
        case 150:
        case 152:
        case 154:
        case 156:
        case 161:
        case 163:
        case 165:
        case 167:
        case 199:
        case 201:
            return true;
        default:
            return false;
    }
}

// The group forms: each runs its single-object twin's step on every member
// the group reaches, and pushes nothing.
void groupBuiltin(Fight& ctx, unsigned id, BuiltinArgs& args, const ObjectBuiltinState& state) {
    World& w = ctx.world;
    switch (id) {
        case 14: {
            const std::int32_t direction = args.popInt();
            const auto group = static_cast<std::uint32_t>(args.popInt());
            walkGroup(w, group, [&](ServerObject& o) { orders::lookAtDirection(ctx, o, direction); });
            break;
        }
        case 30:
            groupWander(ctx, static_cast<std::uint32_t>(args.popInt()));
            break;
        case 52: {
            const std::int32_t type = args.popInt();
            const std::int32_t amount = args.popInt();
            ServerObject* source = args.popObject();
            groupDamage(ctx, static_cast<std::uint32_t>(args.popInt()), source, amount, type);
            break;
        }
        case 56: {
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            const auto group = static_cast<std::uint32_t>(args.popInt());
            if (spell)
                groupAwardSpell(ctx, group, *spell);
            break;
        }
        case 58: {
            const float seconds = args.popFloat();
            const std::optional<std::uint32_t> bit = enchantmentNamed(args.popString());
            const auto group = static_cast<std::uint32_t>(args.popInt());
            if (bit)
                groupEnchant(ctx, group, *bit, seconds);
            break;
        }
        case 98: {
            const float y = args.popFloat() + static_cast<float>(state.offY);
            const float x = args.popFloat() + static_cast<float>(state.offX);
            const auto group = static_cast<std::uint32_t>(args.popInt());
            walkGroup(w, group, [&](ServerObject& o) { orders::walk(ctx, o, x, y); });
            break;
        }
        case 140: {
            const float sight = args.popFloat();
            const float toY = args.popFloat();
            const float toX = args.popFloat();
            const float y = args.popFloat();
            const float x = args.popFloat();
            creatureGroupGuard(ctx, static_cast<std::uint32_t>(args.popInt()), x, y, toX, toY, sight);
            break;
        }
        case 142:
            creatureGroupHunt(ctx, static_cast<std::uint32_t>(args.popInt()));
            break;
        case 144:
            creatureGroupIdle(ctx, static_cast<std::uint32_t>(args.popInt()));
            break;
        case 146: {
            ServerObject* leader = args.popObject();
            creatureGroupFollow(ctx, static_cast<std::uint32_t>(args.popInt()), leader);
            break;
        }
        case 148: {
            const float level = args.popFloat();
            groupAggressionLevel(ctx, static_cast<std::uint32_t>(args.popInt()), level);
            break;
        }
        case 150:
        case 152: {
            const float y = args.popFloat();
            const float x = args.popFloat();
            groupHitLocation(ctx, static_cast<std::uint32_t>(args.popInt()), id, x, y);
            break;
        }
        case 154: {
            const auto flags = static_cast<std::uint32_t>(args.popInt());
            groupSetRoamFlag(ctx, static_cast<std::uint32_t>(args.popInt()), flags);
            break;
        }
        case 156: {
            ServerObject* target = args.popObject();
            groupAttack(ctx, static_cast<std::uint32_t>(args.popInt()), target);
            break;
        }
        case 161:
        case 163: {
            const float level = args.popFloat();
            groupRetreatOrResumeLevel(ctx, static_cast<std::uint32_t>(args.popInt()), id, level);
            break;
        }
        case 165: {
            const auto frames = static_cast<std::uint32_t>(args.popInt());
            ServerObject* from = args.popObject();
            groupRunAway(ctx, static_cast<std::uint32_t>(args.popInt()), from, frames);
            break;
        }
        case 167: {
            const auto frames = static_cast<std::uint32_t>(args.popInt());
            groupPauseObject(ctx, static_cast<std::uint32_t>(args.popInt()), frames);
            break;
        }
        case 199:
            zombieGroupStayDown(ctx, static_cast<std::uint32_t>(args.popInt()));
            break;
        case 201:
            raiseZombieGroup(ctx, static_cast<std::uint32_t>(args.popInt()));
            break;
        default:
            break;
    }
}

// 106 to 108: whether every owner is, or stands in the owner chain of, every
// unit. An unknown group answers nothing at all.
void ownershipBuiltin(World& w, unsigned id, BuiltinArgs& args) {
    std::vector<ServerObject*> units, owners;
    bool known = true;
    if (id == 106) {
        const auto group = static_cast<std::uint32_t>(args.popInt());
        ServerObject* unit = args.popObject();
        known = w.groupById(group) != nullptr;
        units.push_back(unit);
        owners = membersOf(w, group);
    } else if (id == 107) {
        ServerObject* owner = args.popObject();
        const auto group = static_cast<std::uint32_t>(args.popInt());
        known = w.groupById(group) != nullptr;
        units = membersOf(w, group);
        owners.push_back(owner);
    } else {
        const auto ownerGroup = static_cast<std::uint32_t>(args.popInt());
        const auto unitGroup = static_cast<std::uint32_t>(args.popInt());
        known = w.groupById(ownerGroup) != nullptr && w.groupById(unitGroup) != nullptr;
        units = membersOf(w, unitGroup);
        owners = membersOf(w, ownerGroup);
    }
    if (!known)
        return;
    bool all = true;
    for (const ServerObject* unit : units)
        for (const ServerObject* owner : owners)
            all = all && ownedThrough(w, unit, owner);
    args.push(all ? 1 : 0);
}

} // namespace

std::uint32_t objectBuiltin(World& w, unsigned id, qor::script::Vm& vm, ObjectBuiltinState& state) {
    BuiltinArgs args{w, vm};
    std::minstd_rand fallback;
    Fight ctx{w, randomOf(w, fallback), w.frame, w.thingDb, w.modifierTable, w.modeHooks};
    if (isGroupForm(id)) {
        groupBuiltin(ctx, id, args, state);
        return 0;
    }
    switch (id) {
        case 13: {
            const std::int32_t direction = args.popInt();
            if (ServerObject* unit = args.popObject())
                orders::lookAtDirection(ctx, *unit, direction);
            break;
        }
        case 29:
        case 33:
        case 141:
        case 143:
            if (ServerObject* unit = args.popObject()) {
                if (id == 29)
                    orders::wander(ctx, *unit);
                else if (id == 33)
                    orders::goBackHome(ctx, *unit);
                else if (id == 141)
                    orders::hunt(ctx, *unit);
                else
                    orders::idle(ctx, *unit);
            }
            break;
        case 51: {
            const std::int32_t type = args.popInt();
            const std::int32_t amount = args.popInt();
            ServerObject* source = args.popObject();
            ServerObject* target = args.popObject();
            if (target != nullptr && amount >= 1)
                w.damage(ctx, *target, w.owningPlayer(source), source ? source->id : 0, amount, type);
            break;
        }
        case 55: {
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            ServerObject* player = args.popObject();
            bool granted = false;
            if (spell && player != nullptr && player->hasClass(PLAYER))
                granted = w.seams->player->grantSpell(w, *player, *spell, 1, false, 0);
            args.push(granted ? 1 : 0);
            break;
        }
        case 57: {
            const float seconds = args.popFloat();
            const std::optional<std::uint32_t> bit = enchantmentNamed(args.popString());
            ServerObject* o = args.popObject();
            if (bit && o != nullptr)
                w.enchant(*o, *bit, enchantmentFrames(seconds), kScriptPower);
            break;
        }
        case 69: {
            const float height = args.popFloat();
            if (ServerObject* o = args.popObject())
                raise(*o, height);
            break;
        }
        case 70: {
            const std::int32_t angle = args.popInt();
            if (ServerObject* o = args.popObject())
                lookWithAngle(*o, angle);
            break;
        }
        case 71: {
            const float y = args.popFloat();
            const float x = args.popFloat();
            if (ServerObject* o = args.popObject()) {
                o->pushX += x;
                o->pushY += y;
            }
            break;
        }
        case 72: {
            const float y = args.popFloat();
            const float x = args.popFloat();
            const float strength = args.popFloat();
            if (ServerObject* o = args.popObject())
                pushAwayFrom(*o, strength, o->x - x + static_cast<float>(state.offX),
                             o->y - y + static_cast<float>(state.offY));
            break;
        }
        case 73: {
            ServerObject* unit = args.popObject();
            ServerObject* newest =
                unit != nullptr && !unit->inventory.empty() ? w.objectById(unit->inventory.front()) : nullptr;
            args.push(static_cast<std::int32_t>(handleOf(newest)));
            break;
        }
        case 74: {
            ServerObject* item = args.popObject();
            args.push(static_cast<std::int32_t>(handleOf(item != nullptr ? itemAfter(w, *item) : nullptr)));
            break;
        }
        case 75: {
            ServerObject* item = args.popObject();
            ServerObject* holder = args.popObject();
            args.push(holder != nullptr && item != nullptr && holds(*holder, *item) ? 1 : 0);
            break;
        }
        case 77: {
            ServerObject* item = args.popObject();
            ServerObject* taker = args.popObject();
            args.push(pickup(w, state, taker, item) ? 1 : 0);
            break;
        }
        case 78: {
            ServerObject* item = args.popObject();
            ServerObject* holder = args.popObject();
            args.push(holder != nullptr && item != nullptr && dropNear(w, *holder, *item) ? 1 : 0);
            break;
        }
        case 79:
        case 173: {
            const std::string_view name = args.popString();
            ServerObject* o = args.popObject();
            if (o == nullptr) {
                args.push(0);
                break;
            }
            const std::optional<unsigned> bit = id == 79 ? classBit(name) : subclassBit(name);
            if (bit) // an unknown name answers nothing
                args.push(static_cast<std::int32_t>(((id == 79 ? o->classes : o->subclasses) >> *bit) & 1u));
            break;
        }
        case 81: {
            const std::optional<std::uint32_t> bit = enchantmentNamed(args.popString());
            ServerObject* o = args.popObject();
            args.push(bit && o != nullptr && ((o->enchantments >> *bit) & 1u) ? 1 : 0);
            break;
        }
        case 82: {
            const std::optional<std::uint32_t> bit = enchantmentNamed(args.popString());
            ServerObject* o = args.popObject();
            if (bit && o != nullptr)
                w.endEnchantment(*o, *bit);
            break;
        }
        case 83:
        case 84: {
            ServerObject* o = args.popObject();
            args.push(o == nullptr ? 0 : id == 83 ? o->health : o->maxHealth);
            break;
        }
        case 85: {
            const std::int32_t amount = args.popInt();
            ServerObject* o = args.popObject();
            if (o != nullptr && amount > 0)
                w.heal(*o, amount);
            break;
        }
        case 87: {
            ServerObject* target = args.popObject();
            ServerObject* viewer = args.popObject();
            bool seen = false;
            if (viewer != nullptr && target != nullptr && std::fabs(target->x - viewer->x) <= kSightBox &&
                std::fabs(target->y - viewer->y) <= kSightBox)
                seen = canSeeObject(w, *viewer, *target);
            args.push(seen ? 1 : 0);
            break;
        }
        case 96: {
            ServerObject* target = args.popObject();
            ServerObject* unit = args.popObject();
            if (unit != nullptr && target != nullptr)
                lookAt(*unit, *target);
            break;
        }
        case 97: {
            const float y = args.popFloat() + static_cast<float>(state.offY);
            const float x = args.popFloat() + static_cast<float>(state.offX);
            if (ServerObject* unit = args.popObject())
                orders::walk(ctx, *unit, x, y);
            break;
        }
        case 105: {
            ServerObject* owner = args.popObject();
            ServerObject* unit = args.popObject();
            args.push(ownedThrough(w, unit, owner) ? 1 : 0);
            break;
        }
        case 106:
        case 107:
        case 108:
            ownershipBuiltin(w, id, args);
            break;
        case 131: {
            ServerObject* target = args.popObject();
            ServerObject* caster = args.popObject();
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            if (spell && caster != nullptr && target != nullptr)
                orders::castAtObject(ctx, *spell, *caster, *target);
            break;
        }
        case 132: {
            const float y = args.popFloat();
            const float x = args.popFloat();
            ServerObject* caster = args.popObject();
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            if (spell && caster != nullptr)
                orders::castAtPoint(ctx, *spell, *caster, x, y);
            break;
        }
        case 133: {
            ServerObject* target = args.popObject();
            const float y = args.popFloat();
            const float x = args.popFloat();
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            if (spell && target != nullptr)
                orders::castFromPoint(ctx, *spell, x, y, target, target->x, target->y);
            break;
        }
        case 134: {
            const float y2 = args.popFloat();
            const float x2 = args.popFloat();
            const float y1 = args.popFloat();
            const float x1 = args.popFloat();
            const std::optional<std::uint32_t> spell = spellNamed(args.popString());
            if (spell)
                orders::castFromPoint(ctx, *spell, x1, y1, nullptr, x2, y2);
            break;
        }
        case 138: {
            ServerObject* o = args.popObject();
            args.push(o != nullptr && o->hasClass(ELEVATOR) ? o->elevatorState : -1);
            break;
        }
        case 139: {
            const float sight = args.popFloat();
            const float toY = args.popFloat();
            const float toX = args.popFloat();
            const float y = args.popFloat();
            const float x = args.popFloat();
            if (ServerObject* unit = args.popObject())
                orders::guard(ctx, *unit, x, y, toX, toY, sight);
            break;
        }
        case 145: {
            ServerObject* leader = args.popObject();
            ServerObject* unit = args.popObject();
            if (unit != nullptr && leader != nullptr)
                orders::follow(ctx, *unit, *leader);
            break;
        }
        case 147:
        case 160:
        case 162: {
            const float level = args.popFloat();
            ServerObject* unit = args.popObject();
            if (unit == nullptr || !orders::monsterWithRecord(*unit))
                break;
            MonsterData& m = *unit->monsterData;
            if (id == 147)
                m.aggression = m.mapAggression = level;
            else if (id == 160)
                m.retreatLevel = level;
            else
                m.resumeLevel = level;
            break;
        }
        case 149:
        case 151: {
            const float y = args.popFloat();
            const float x = args.popFloat();
            if (ServerObject* unit = args.popObject()) {
                if (id == 149)
                    orders::hitLocation(ctx, *unit, x, y);
                else
                    orders::hitFarLocation(ctx, *unit, x, y);
            }
            break;
        }
        case 153: {
            const std::int32_t flags = args.popInt();
            ServerObject* unit = args.popObject();
            if (unit != nullptr && orders::monsterWithRecord(*unit))
                unit->monsterData->roamFlags = static_cast<std::uint8_t>(flags & 0xFF);
            break;
        }
        case 155: {
            ServerObject* target = args.popObject();
            ServerObject* unit = args.popObject();
            if (unit != nullptr && target != nullptr)
                orders::attack(ctx, *unit, *target);
            break;
        }
        case 164: {
            const auto frames = static_cast<std::uint32_t>(args.popInt());
            ServerObject* from = args.popObject();
            ServerObject* unit = args.popObject();
            if (unit != nullptr && from != nullptr)
                orders::runAway(ctx, *unit, *from, frames);
            break;
        }
        case 166: {
            const auto frames = static_cast<std::uint32_t>(args.popInt());
            if (ServerObject* unit = args.popObject())
                orders::pauseObject(ctx, *unit, frames);
            break;
        }
        case 168: {
            ServerObject* other = args.popObject();
            ServerObject* unit = args.popObject();
            args.push(unit != nullptr && other != nullptr && w.isEnemy(*unit, *other) ? 1 : 0);
            break;
        }
        case 169: {
            ServerObject* o = args.popObject();
            const bool player = o != nullptr && o->hasClass(PLAYER) && o->playerData;
            args.push(player ? static_cast<std::int32_t>(o->playerData->gold) : 0);
            break;
        }
        case 170: {
            const std::int32_t amount = args.popInt();
            if (ServerObject* o = args.popObject())
                changeGold(w, *o, amount);
            break;
        }
        case 186:
            setHalberd(w, args.popInt());
            break;
        case 188: {
            const std::int32_t frozen = args.popInt();
            if (ServerObject* o = args.popObject()) {
                if (frozen == 1)
                    w.freeze(ctx, *o, false);
                else
                    w.unfreeze(ctx, *o, false);
            }
            break;
        }
        case 191: {
            const auto frames = static_cast<std::uint32_t>(args.popInt());
            if (ServerObject* o = args.popObject()) {
                o->decayFrame = w.frame + frames;
                // The objects pass then counts its frames down, at rest or not.
                w.objectGrid.noteRestless(*o);
            }
            break;
        }
        case 197: {
            ServerObject* o = args.popObject();
            const bool summoned = o != nullptr && orders::monsterWithRecord(*o) &&
                                  (o->monsterData->status & monster_status::SUMMONED) != 0;
            args.push(summoned ? 1 : 0);
            break;
        }
        case 198:
            if (ServerObject* o = args.popObject(); o != nullptr && orders::monsterWithRecord(*o))
                o->monsterData->status |= monster_status::STAY_DEAD;
            break;
        case 200:
            if (ServerObject* o = args.popObject(); o != nullptr && orders::monsterWithRecord(*o) && o->hasFlag(DEAD)) {
                o->monsterData->status &= ~monster_status::STAY_DEAD;
                raiseZombie(ctx, *o);
            }
            break;
        default:
            return notAnObjectBuiltin;
    }
    return 0;
}

} // namespace qor::server
