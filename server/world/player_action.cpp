#include "server/world/player_action.h"

#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/things/draw_data.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <optional>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint32_t abilityBerserkerCharge = 1;
constexpr std::uint32_t abilityWarcry = 2;

// The warcry's own animation: while it plays its running entry holds a
// value; the cry's time may go on after the value is spent.
bool warcryCrying(World& world, const ServerObject& unit) {
    return world.seams->ability->abilityActive(world, unit, abilityWarcry) &&
           world.seams->ability->activeAbility(world, unit, abilityWarcry) != 0;
}
bool berserkerRunning(World& world, const ServerObject& unit) {
    return world.seams->ability->abilityActive(world, unit, abilityBerserkerCharge);
}

void setAction(PlayerData& p, std::uint8_t s, std::uint32_t now) {
    if (s == p.action)
        return;
    p.previousAction = p.action;
    p.action = s;
    p.actionStart = now;
    p.animFrame = 0;
}

std::uint8_t weaponAnimation(const PlayerData& p) {
    const std::uint32_t w = p.weaponClasses;
    if (w & 0x47F0000u)
        return p.staffSwing ? 29 : 31;
    if (w == 0 || w == 1)
        return p.punchKind;
    if (w & 0x4)
        return 33;
    for (int bit = 3; bit <= 26; ++bit) {
        if (!(w & (1u << bit)))
            continue;
        switch (bit) {
            case 3:
                return 34; // CROSSBOW
            case 4:
            case 5:
                return 0; // ARROW, BOLT
            case 6:
            case 7:
                return 44; // CHAKRAM, SHURIKEN
            case 8:
                return 27; // SWORD
            case 9:
                return 28; // LONG_SWORD
            case 10:
                return 37; // GREAT_SWORD
            case 11:
                return 26; // MACE
            case 12:
                return 35; // AXE
            case 13:
            case 14:
                return 39; // OGRE_AXE, HAMMER
            case 15:
                return 29; // STAFF
            case 23:
            case 24:
            case 25:
                return 32; // oblivion halberd, heart, wierdling
            default:
                return 31; // the magic staffs and the oblivion orb
        }
    }
    return 0;
}

} // namespace

PlayerAnimationTable playerAnimationTable(const qor::things::ThingDb& things) {
    PlayerAnimationTable table;
    const qor::things::ThingType* type = things.find("NewPlayer");
    if (!type || !type->draw)
        return table;
    std::optional<qor::things::DrawData> data;
    try {
        data.emplace(*type->draw);
    } catch (const std::exception&) {
        return table;
    }
    for (std::size_t i = 0; i < playerAnimationCount && i < data->playerStates.size(); ++i)
        if (const auto& state = data->playerStates[i])
            table.entries[i] = {state->frameCount, state->frameDelay};
    return table;
}

bool World::setPlayerAction(ServerObject& unit, std::uint8_t s, std::uint32_t now) {
    if (!unit.playerData)
        return false;
    PlayerData& p = *unit.playerData;
    if (unit.flags & DEAD) {
        if (s != 3 && s != 4)
            return false;
        if (s == 3 && p.action != 3)
            p.actionUpSinceDeath = 0;
        p.punchKind = 0;
        setAction(p, s, now);
        return true;
    }
    if (!(flags & world_flag::Solo) && (unit.flags & AIRBORNE) && s == 30)
        return false;
    if (s >= 24 && s <= 29) {
        if (berserkerRunning(*this, unit) || p.action == 12 || (p.action == 1 && warcryCrying(*this, unit)))
            return false;
        p.punchKind = 0;
        if (s == p.action)
            return true;
        if (s == 26)
            seams->sound->playSound(*this, unit, 300); // "TauntLaugh"
        else if (s == 28)
            seams->sound->playSound(*this, unit, 302); // "TauntPoint"
        else if (s == 25)
            seams->sound->playSound(*this, unit, 301); // "TauntShakeFist"
        setAction(p, s, now);
        return true;
    }
    if (s == 1) {
        if (now < p.nextAttackFrame)
            return false;
        p.nextAttackFrame = 0;
        if (p.action != 1) {
            p.previousAction = p.action;
            p.action = 1;
            p.actionStart = now;
            p.animFrame = 0;
        }
        return true;
    }
    if (p.action == 1 && warcryCrying(*this, unit) && s != 3 && s != 4)
        return false;
    p.punchKind = 0;
    setAction(p, s, now);
    return true;
}

std::uint8_t playerAnimation(const ServerObject& unit, std::uint8_t& frame, World* world) {
    frame = 255;
    if (!unit.playerData)
        return 0;
    const PlayerData& p = *unit.playerData;
    const std::uint8_t s = p.action;
    static constexpr bool sendsFrame[34] = {
        false, true,  true, false, false, false, false, false, false, false, true, false,
        false, false, true, true,  true,  true,  true,  true,  true,  true,  true, false,
        true,  true,  true, true,  true,  true,  true,  false, true,  true,
    };
    if (s < 34 && sendsFrame[s])
        frame = p.animFrame;
    if ((s == 3 || s == 4) && unit.lastDamageType == 16) {
        frame = 255;
        return 51;
    }
    switch (s) {
        case 0:
            return 4;
        case 1:
        case 14:
        case 22:
            if (world) {
                if (warcryCrying(*world, unit))
                    return 46;
                if (world->seams->ability->abilityActive(*world, unit, abilityBerserkerCharge))
                    return 45;
            }
            return weaponAnimation(p);
        case 2:
        case 10:
            return 21;
        case 3:
            return 1;
        case 4:
            return 2;
        case 5:
            return 6;
        case 12:
            return 3;
        case 13:
            return (p.weaponClasses & 0x400) ? 38 : 0;
        case 15:
        case 16:
        case 17:
            return 40;
        case 18:
            return 48;
        case 19:
            return 49;
        case 20:
            return 47;
        case 21:
            return 30;
        case 23:
            return 50;
        case 24:
            return 19;
        case 25:
            return 20;
        case 26:
            return 15;
        case 27:
        case 28:
        case 29:
            return 16;
        case 30:
            return 52;
        case 32:
        case 33:
            return 54;
        default:
            return 0;
    }
}

PlayerAnimationTiming animationTiming(const PlayerAnimationTable& table, std::uint32_t index) {
    return index < playerAnimationCount ? table.entries[index] : PlayerAnimationTiming{};
}

std::uint32_t animationFrame(const PlayerAnimationTiming& timing, std::uint32_t now, std::uint32_t start) {
    std::uint32_t div = static_cast<std::uint32_t>(timing.delay) + 1;
    if (div == 0)
        div = 1;
    return (now - start) / div;
}

std::uint32_t animationFrames(const PlayerAnimationTiming& timing) {
    return timing.frames > 0 ? static_cast<std::uint32_t>(timing.frames) : 0;
}

} // namespace qor::server
