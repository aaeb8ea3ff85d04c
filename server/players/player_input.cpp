#include "server/players/player_input.h"

#include "server/players/player_attacks.h"
#include "server/players/player_update.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <array>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint32_t enchantFreeze = 25;
constexpr std::uint32_t abilityBerserkerCharge = 1;
constexpr std::uint32_t abilityWarcry = 2;
constexpr std::uint32_t spellOvalShield = 67;
constexpr std::uint32_t magicStaffClasses = 0x47F0000;

// Input codes the host acts on, in the client's wire numbering.
enum : std::uint8_t {
    codeOrientation = 1,
    codeMoveFirst = 2,
    codeMoveLast = 5,
    codeAction = 6,
    codeJump = 7,
    codeGestureFirst = 18,
    codeGestureLast = 25,
    codeChantEnd = 26,
    codeCastOldest = 27,
    codeCastNewest = 28,
};

// The gesture number (a 3 x 3 pad read row by row from the upper left) and
// the sound of each gesture code: up, down, left, right, up-right, up-left,
// down-right, down-left.
struct Gesture {
    std::uint8_t number;
    std::uint16_t sound;
};
constexpr std::array<Gesture, 8> gestures{{
    {1, 186}, // "SpellPhonemeUp"
    {7, 190}, // "SpellPhonemeDown"
    {3, 192}, // "SpellPhonemeLeft"
    {5, 188}, // "SpellPhonemeRight"
    {2, 187}, // "SpellPhonemeUpRight"
    {0, 193}, // "SpellPhonemeUpLeft"
    {8, 189}, // "SpellPhonemeDownRight"
    {6, 191}, // "SpellPhonemeDownLeft"
}};

bool frozen(const ServerObject& unit) {
    return (unit.enchantments >> enchantFreeze) & 1u;
}

} // namespace

std::uint8_t attackStaminaCost(std::uint32_t w) {
    if (w & 0x200)
        return 70; // LONG_SWORD
    if (w & 0x4000)
        return 100; // HAMMER
    if (w & 0x800)
        return 50; // MACE
    if (w & 0x100)
        return 45; // SWORD
    if (w & 0x1000)
        return 75; // AXE
    if (w & 0x2000)
        return 100; // OGRE_AXE
    if (w & 0x7FF8000)
        return 45; // staffs and oblivion weapons
    if (w & 0x400)
        return 75; // GREAT_SWORD
    return 10;
}

void queuePlayerInput(ServerObject& unit, std::span<const qor::net::ControlEntry> pairs) {
    if (!unit.playerData)
        return;
    std::vector<PlayerInput>& queue = unit.playerData->inputs;
    if (pairs.size() > playerInputLimit || queue.size() + pairs.size() > playerInputLimit)
        return;
    for (const qor::net::ControlEntry& p : pairs)
        queue.push_back({p.code, static_cast<std::uint32_t>(p.value), 1});
    // Only the newest of the forward and sideways moves counts; backward
    // steps each count.
    bool seen2 = false, seen4 = false, seen5 = false;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        if (!it->fresh)
            continue;
        bool* seen = it->code == 2 ? &seen2 : it->code == 4 ? &seen4 : it->code == 5 ? &seen5 : nullptr;
        if (!seen)
            continue;
        if (*seen)
            it->fresh = 0;
        *seen = true;
    }
}

bool World::playerGesture(ServerObject& unit, std::uint32_t gesture, std::uint32_t now) {
    if (!unit.playerData)
        return false;
    switch (gesture) {
        case 1:
            return setPlayerAction(unit, 26, now); // laugh
        case 2:
            return setPlayerAction(unit, 25, now); // taunt
        case 4:
            return setPlayerAction(unit, 27, now); // point
        default:
            return false;
    }
}

void World::handlePlayerInput(ServerObject& unit, std::uint32_t now, bool running, Fight& ctx) {
    if (!unit.playerData)
        return;
    PlayerData& pd = *unit.playerData;
    // A walking unit stops unless this frame's input keeps it going.
    if (!pd.inputs.empty() && (pd.action == 0 || pd.action == 5)) {
        setPlayerAction(unit, 13, now);
        pd.actionStart = now;
    }
    if (pd.inputLock & 3u)
        return;
    const bool aiming = seams->spell->aimingSpell(*this, unit);
    const bool combatBan = (flags & world_flag::ChatMap) != 0;
    const bool quest = (flags & world_flag::Quest) != 0;
    auto berserking = [&] { return seams->ability->abilityActive(*this, unit, abilityBerserkerCharge); };
    auto warcryRunning = [&] {
        return seams->ability->abilityActive(*this, unit, abilityWarcry) &&
               seams->ability->activeAbility(*this, unit, abilityWarcry);
    };
    auto unveil = [&] {
        endEnchantment(unit, enchant::INVISIBLE);
        endEnchantment(unit, enchant::INVULNERABLE);
        seams->lasting->endLastingOf(ctx, unit, spellOvalShield);
    };
    // The entries are read by index: the calls below may not add to the
    // queue, but they must not leave an iterator dangling if they do.
    for (std::size_t i = 0; i < pd.inputs.size(); ++i) {
        const PlayerInput in = pd.inputs[i];
        if (!in.fresh || in.code > codeCastNewest)
            continue;
        if (aiming && in.code != codeOrientation)
            continue;
        switch (in.code) {
            case codeOrientation:
                if (!frozen(unit) && !(quest && pd.tradeId != 0) && !berserking())
                    unit.facing = static_cast<std::uint16_t>(in.value & 0xFF);
                break;
            case 2:
            case 3:
            case 4:
            case codeMoveLast: {
                if (playerCanMove(unit, *this))
                    seams->lasting->stopChannelling(ctx, unit);
                const bool blastHeld = (pd.weaponClasses & magicStaffClasses) && pd.staffSwing == 0;
                if (playerCanMove(unit, *this) && (pd.action != 1 || blastHeld) && !berserking()) {
                    if (pd.action == 16) {
                        setPlayerAction(unit, 17, now);
                    } else {
                        setPlayerAction(unit, running ? 5 : 0, now);
                        pd.actionStart = now;
                    }
                }
                break;
            }
            case codeAction: {
                if (frozen(unit) || pd.action == 23)
                    break;
                bool attackChecks = true;
                if (combatBan || seams->mode->throwCarriedBall(ctx, unit))
                    attackChecks = false;
                else if (noUnarmedAttack && pd.weaponClasses == 0)
                    attackChecks = false;
                else if (pd.cursorTarget != 0 && !quest) {
                    ServerObject* target = objectById(pd.cursorTarget);
                    if (target && !isEnemy(unit, *target))
                        attackChecks = false;
                }
                if (attackChecks) {
                    if (pd.weaponClasses == 0) {
                        if (pd.action == 1)
                            break;
                        if (setPlayerAction(unit, 1, now)) {
                            pd.actionStart = now;
                            unveil();
                        }
                    } else {
                        startWeaponAttack(*this, unit, now, ctx);
                        unveil();
                    }
                }
                if (pd.action == 10)
                    setPlayerAction(unit, 13, now);
                break;
            }
            case codeJump: {
                if (!playerCanMove(unit, *this) || berserking() || warcryRunning())
                    break;
                seams->lasting->stopChannelling(ctx, unit);
                if (carriedWeight(unit, *this) > unit.carryCapacity) {
                    tellOverburdened(unit);
                    break;
                }
                if (pd.stamina > 89) {
                    pd.attacked = 1;
                    pd.stamina = static_cast<std::uint8_t>(pd.stamina - 90);
                    if ((unit.enchantments >> enchant::CONFUSED) & 1u)
                        confusedWobble(unit, now);
                    unit.flags |= AIRBORNE;
                    setPlayerAction(unit, 12, now);
                    pd.actionStart = now;
                    return; // nothing more this frame
                }
                break;
            }
            case codeChantEnd:
            case codeCastOldest:
            case codeCastNewest: {
                if (in.code != codeCastNewest)
                    setPlayerAction(unit, 13, now);
                if (combatBan || !ctx.things)
                    break;
                const bool chanting = pd.chantStart != 0;
                if (chanting) {
                    seams->spell->finishChant(ctx, unit);
                    pd.chantStart = 0;
                }
                if (in.code == codeChantEnd) {
                    if (!chanting)
                        seams->spell->castQueued(ctx, unit, false, objectByPlainRef(in.value));
                    break;
                }
                pd.aimX = pd.cursorX;
                pd.aimY = pd.cursorY;
                seams->spell->castQueued(ctx, unit, in.code == codeCastNewest, objectByPlainRef(in.value));
                break;
            }
            default:
                if (in.code >= codeGestureFirst && in.code <= codeGestureLast) {
                    if (combatBan || !ctx.things)
                        break;
                    if (pd.chantStart == 0) {
                        pd.chant.emplace();
                        pd.chantStart = now;
                    }
                    const Gesture& g = gestures[in.code - codeGestureFirst];
                    seams->spell->addGesture(ctx, unit, g.number);
                    seams->sound->playSound(*this, unit, g.sound);
                    pd.chantHeld = 0;
                }
                break;
        }
    }
}

} // namespace qor::server
