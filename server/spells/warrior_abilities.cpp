#include "server/spells/warrior_abilities.h"
#include "server/spells/ability_rules.h"

#include "server/players/player_update.h"
#include "server/spells/spell_cast.h"
#include "server/spells/spell_requests.h"
#include "server/world/directions.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace qor::server {

namespace {

using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t soundFizzle = 231;        // "PermanentFizzle"
constexpr std::uint32_t soundHarpoonBroken = 998; // "HarpoonBroken"
constexpr std::uint32_t spellCounterspell = 13;
constexpr std::uint32_t spellNullify = 55;
constexpr std::uint32_t spellOvalShield = 67;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantFreeze = 25;
constexpr std::uint32_t enchantSneak = 31;
constexpr std::uint32_t subclassWarcryStun = 1u << 17;
constexpr std::uint32_t stateOutOfPlay = 0x1;
constexpr std::uint32_t gameWithFlags = 0x20;
constexpr float warCryReach = 300.0f;

struct AbilityRule {
    std::string_view delay, duration;
};
// Indexed by ability.
constexpr std::array<AbilityRule, 6> rules{{
    {"", ""},
    {"BerserkerChargeDelay", "BerserkerChargeDuration"},
    {"WarcryDelay", "WarCryDuration"},
    {"HarpoonDelay", "HarpoonDuration"},
    {"TreadLightlyDelay", "TreadLightlyDuration"},
    {"EyeOfTheWolfDelay", "EyeOfTheWolfDuration"},
}};

std::int32_t ruleFrames(const World& w, std::string_view name) {
    return qor::floatToInt32(static_cast<double>(w.gameNumber(name)));
}

std::uint8_t low8(std::uint32_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

void tell(World& w, const ServerObject& player, std::vector<std::uint8_t> bytes) {
    w.queueForPlayer(player, std::move(bytes));
}
void reportState(World& w, const ServerObject& player, std::uint32_t ability, std::uint8_t state) {
    tell(w, player, {0xCE, low8(ability), state});
}
void reportActive(World& w, const ServerObject& player, std::uint32_t ability, std::uint8_t active) {
    tell(w, player, {0xCF, low8(ability), active});
}
void reportReset(World& w, const ServerObject& player, std::uint32_t ability) {
    tell(w, player, {0xEB, low8(ability)});
}
void refuse(World& w, const ServerObject& player, std::uint8_t reason, bool fizzle) {
    tell(w, player, {0xA9, 0x02, reason, 0, 0, 0});
    if (fizzle)
        w.seams->sound->playSound(w, player, soundFizzle);
}

bool deadOrGone(const ServerObject& o) {
    return o.hasFlag(DEAD | DESTROYED);
}

// Not on one side: either team byte is 0, or they differ.
bool otherTeam(const ServerObject& a, const ServerObject& b) {
    return a.team == 0 || b.team == 0 || a.team != b.team;
}

bool carriesFlag(const World& w, const ServerObject& player) {
    for (std::uint32_t id : player.inventory)
        if (const ServerObject* item = w.objectById(id); item && item->hasClass(FLAG))
            return true;
    return false;
}

std::vector<ServerObject*> creaturesAround(World& w, const ServerObject& centre) {
    std::vector<ServerObject*> found;
    const GridBox box{centre.x - warCryReach, centre.y - warCryReach, centre.x + warCryReach, centre.y + warCryReach};
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        const float dx = o.x - centre.x, dy = o.y - centre.y;
        if (dx * dx + dy * dy < warCryReach * warCryReach && !deadOrGone(o) && !o.deleted)
            found.push_back(&o);
        return true;
    });
    return found;
}

// The animation step and the pending attack of a charge or a war cry.
void beginAnimation(Fight& fight, ServerObject& player) {
    PlayerData& pd = *player.playerData;
    pd.animFrame = 0;
    if (fight.frame >= pd.nextAttackFrame) {
        pd.nextAttackFrame = 0;
        fight.world.setPlayerAction(player, 1, fight.frame);
    }
}

void dropShields(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    w.endEnchantment(player, enchant::INVISIBLE);
    w.endEnchantment(player, enchant::INVULNERABLE);
    w.seams->lasting->endLastingOf(fight, player, spellOvalShield);
}

// A caster near a war cry loses the spell it is preparing.
void breakChant(Fight& fight, ServerObject& caster) {
    World& w = fight.world;
    if (auto it = w.spellCasters.find(caster.id); it != w.spellCasters.end()) {
        SpellCaster& state = it->second;
        state.castStartMark = 0;
        state.castingStartFrame = 0;
        state.queuedSpells = {};
        state.queuedCount = 0;
        state.queue = SpellQueue{};
        state.gestures.reset();
        state.spokenGestures.reset();
    }
    if (caster.playerData) {
        caster.playerData->chantStart = 0;
        caster.playerData->chantHeld = 0;
        caster.playerData->chant.reset();
    }
    Spells::sendResult(w, caster, spell_result::CancelledByWarCry);
    w.seams->sound->playSound(w, caster, soundFizzle);
    w.setPlayerAction(caster, 13, fight.frame);
    std::erase(w.castingPlayers, caster.id);
}

void warCry(Fight& fight, ServerObject& warrior) {
    World& w = fight.world;
    beginAnimation(fight, warrior);
    const std::vector<std::uint32_t> casters = w.castingPlayers;
    for (std::uint32_t id : casters) {
        ServerObject* p = w.objectById(id);
        if (!p || p == &warrior || !p->playerData)
            continue;
        const float dx = p->x - warrior.x, dy = p->y - warrior.y;
        if (!(std::sqrt(dx * dx + dy * dy) + 0.1f < warCryReach) || !otherTeam(warrior, *p) ||
            !w.seams->motion->canSee(w, warrior, *p))
            continue;
        breakChant(fight, *p);
    }
    std::vector<ServerObject*> targets;
    for (ServerObject* o : creaturesAround(w, warrior)) {
        if (o == &warrior)
            continue;
        const bool caster =
            (o->hasClass(PLAYER) && o->playerData && o->playerData->characterClass != 0 &&
             !(o->playerData->stateFlags & stateOutOfPlay)) ||
            (o->hasClass(MONSTER) && o->monsterData && (o->monsterData->status & monster_status::CAN_CAST_SPELLS));
        if (caster && otherTeam(warrior, *o) && w.seams->motion->canSee(w, warrior, *o))
            targets.push_back(o);
    }
    for (ServerObject* o : targets)
        if (!deadOrGone(*o))
            Spells::cast(fight, spellNullify, warrior, o, 5, &warrior, o->x, o->y, nullptr);
    dropShields(fight, warrior);
    reportActive(w, warrior, ability::WarCry, 1);
}

void launchHarpoon(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData& pd = *player.playerData;
    w.setPlayerAction(player, 32, fight.frame);
    if (fight.things && fight.things->find("HarpoonBolt")) {
        const DirectionVector d = directionVector(static_cast<std::uint8_t>(player.facing));
        const float reach = player.shapeRadius + 1.0f;
        ServerObject* bolt =
            w.createObject(*fight.things, "HarpoonBolt", player.x + d.x * reach, player.y + d.y * reach);
        if (bolt) {
            bolt->ownerId = player.id;
            bolt->flags |= ACTIVE;
            bolt->createdFrame = fight.frame;
            bolt->newX = bolt->x;
            bolt->newY = bolt->y;
            bolt->vx = d.x * bolt->speed;
            bolt->vy = d.y * bolt->speed;
            bolt->facing = player.facing;
            bolt->resendMask = -1;
            pd.harpoonBolt = bolt->id;
        }
    }
    pd.harpoonTarget = 0;
    pd.harpoonStartFrame = 0; // each launch announces its line anew
}

RunningAbility* runningEntry(World& w, const ServerObject& player, std::uint32_t ability) {
    for (RunningAbility& r : w.runningAbilities)
        if (r.playerId == player.id && r.ability == ability)
            return &r;
    return nullptr;
}

} // namespace

bool usesAbilities(const ServerObject& player) {
    return player.playerData && (player.playerData->characterClass == 0 || player.playerData->allClasses != 0);
}

std::uint8_t abilityLevel(const PlayerData& player, std::uint32_t ability) {
    if (ability < 1 || ability > 5)
        return 0;
    return player.allClasses ? player.allClassAbilities[ability] : player.spellLevels[ability];
}

bool abilityActive(const World& world, const ServerObject& player, std::uint32_t ability) {
    if (!usesAbilities(player))
        return false;
    return std::any_of(world.runningAbilities.begin(), world.runningAbilities.end(),
                       [&](const RunningAbility& r) { return r.playerId == player.id && r.ability == ability; });
}

std::int32_t activeAbility(const World& world, const ServerObject& player, std::uint32_t ability) {
    for (const RunningAbility& r : world.runningAbilities)
        if (r.playerId == player.id && r.ability == ability)
            return r.value;
    return 0;
}

bool abilityKnown(const World& world, const PlayerData& player, std::uint32_t ability) {
    if (ability < 1 || ability > 5)
        return false;
    if ((world.flags & world_flag::Arena) && !(world.flags & world_flag::Quest) &&
        (!world.ownLevelsInArena || world.ownLevelsBlocked))
        return true;
    return abilityLevel(player, ability) != 0;
}

void startAbility(Fight& fight, ServerObject& player, std::uint32_t ability) {
    World& w = fight.world;
    if (ability < 1 || ability > 5 || deadOrGone(player) || !usesAbilities(player))
        return;
    PlayerData& pd = *player.playerData;
    const bool warCryRuns = abilityActive(w, player, ability::WarCry);
    const bool chargeRuns = abilityActive(w, player, ability::BerserkerCharge);
    if (((ability == ability::BerserkerCharge || ability == ability::Harpoon) && warCryRuns) ||
        (ability == ability::Harpoon && chargeRuns)) {
        refuse(w, player, ability_refusal::Busy, true);
        return;
    }
    if (w.flags & gameWithFlags) {
        if (ability == ability::WarCry && chargeRuns) {
            refuse(w, player, ability_refusal::Busy, true);
            return;
        }
        if (ability == ability::BerserkerCharge && carriesFlag(w, player)) {
            refuse(w, player, ability_refusal::CarriesFlag, true);
            return;
        }
    }
    if (runningEntry(w, player, ability)) {
        refuse(w, player, ability_refusal::Busy, true);
        return;
    }
    if (pd.action == 12 || (!(w.flags & world_flag::Solo) && player.hasFlag(AIRBORNE))) {
        refuse(w, player, ability_refusal::CannotAct, false);
        return;
    }
    if (!abilityKnown(w, pd, ability)) {
        refuse(w, player, ability_refusal::Unknown, false);
        return;
    }
    if (ability == ability::BerserkerCharge && carriedWeight(player, w) > player.carryCapacity) {
        refuse(w, player, ability_refusal::Overburdened, false);
        return;
    }
    if (pd.abilityState[ability] > 0) {
        refuse(w, player, ability_refusal::Busy, false);
        return;
    }
    pd.abilityState[ability] = static_cast<std::uint32_t>(ruleFrames(w, rules[ability].delay));
    if (pd.abilityState[ability] != 0)
        reportState(w, player, ability, 0);
    if (const std::int32_t duration = ruleFrames(w, rules[ability].duration); duration > 0)
        w.runningAbilities.push_back({ability, player.id, fight.frame + static_cast<std::uint32_t>(duration), 1});
    abilityEffect(fight, player, ability);
    if (fight.things)
        w.seams->sound->playSoundNamed(w, player, abilitySound(*fight.things, ability, 0));
}

void abilityEffect(Fight& fight, ServerObject& player, std::uint32_t ability) {
    World& w = fight.world;
    if (deadOrGone(player) || !player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    const std::uint8_t level = abilityLevel(pd, ability);
    switch (ability) {
        case ability::BerserkerCharge:
            w.seams->lasting->stopChannelling(fight, player);
            if (player.enchantments & (1u << enchant::CONFUSED))
                player.facing = static_cast<std::uint16_t>(
                    (static_cast<std::int32_t>(player.facing) + 4 * qor::uniformInt(fight.rng, -8, 8)) & 0xFF);
            beginAnimation(fight, player);
            dropShields(fight, player);
            reportActive(w, player, ability::BerserkerCharge, 1);
            break;
        case ability::WarCry:
            warCry(fight, player);
            break;
        case ability::Harpoon:
            launchHarpoon(fight, player);
            break;
        case ability::TreadLightly: {
            if (pd.action == 5)
                w.setPlayerAction(player, 13, fight.frame);
            const std::int32_t frames = ruleFrames(w, "TreadLightlyDuration");
            w.enchant(player, enchantSneak, static_cast<std::uint16_t>(frames), level);
            reportActive(w, player, ability::TreadLightly, 1);
            w.lastSneakFrame = fight.frame + 1;
            break;
        }
        case ability::EyeOfTheWolf: {
            const std::int32_t frames = ruleFrames(w, "EyeOfTheWolfDuration");
            w.enchant(player, enchant::INFRAVISION, static_cast<std::uint16_t>(frames), level);
            reportActive(w, player, ability::EyeOfTheWolf, 1);
            break;
        }
        default:
            break;
    }
}

std::pair<bool, bool> abilityStep(Fight& fight, ServerObject& player, std::uint32_t previousStep, std::int32_t frames,
                                  std::int32_t rate) {
    World& w = fight.world;
    if (!usesAbilities(player))
        return {false, false};
    PlayerData& pd = *player.playerData;
    const std::uint32_t divisor = static_cast<std::uint32_t>(rate) + 1;
    const std::uint32_t step = ((fight.frame - pd.actionStart) / (divisor == 0 ? 1 : divisor)) & 0xFF;
    const bool more = static_cast<std::int64_t>(step) < frames;
    RunningAbility* cry = runningEntry(w, player, ability::WarCry);
    if (cry && cry->value != 0) {
        if (step == 3 && previousStep == 2) {
            w.seams->player->jiggle(w, 15, player.x, player.y);
            for (ServerObject* o : creaturesAround(w, player))
                if (o->hasClass(MONSTER) && (o->subclasses & subclassWarcryStun))
                    w.enchant(*o, enchantHeld, 90, 3);
            Spells::cast(fight, spellCounterspell, player, &player, 5, &player, player.x, player.y, nullptr);
            // The cast may have changed the list.
            cry = runningEntry(w, player, ability::WarCry);
        }
        if (more) {
            pd.animFrame = static_cast<std::uint8_t>(step);
        } else {
            if (cry)
                cry->value = 0;
            pd.animFrame = static_cast<std::uint8_t>(frames - 1);
        }
        return {true, more};
    }
    const std::uint32_t stopped = (1u << enchantFreeze) | (1u << enchantHeld);
    if (abilityActive(w, player, ability::BerserkerCharge) && !(player.enchantments & stopped)) {
        player.speed = player.baseSpeed * 6.0f;
        const DirectionVector d = directionVector(static_cast<std::uint8_t>(player.facing));
        player.pushX += d.x * player.speed;
        player.pushY += d.y * player.speed;
        std::int64_t shown = static_cast<std::int64_t>(step) < static_cast<std::int64_t>(frames) - 1 ? step : 0;
        if (shown >= frames)
            shown = static_cast<std::int64_t>(frames) - 1;
        pd.animFrame = static_cast<std::uint8_t>(shown);
        return {true, more};
    }
    return {false, false};
}

void abilityTick(Fight& fight) {
    World& w = fight.world;
    const auto players = w.playerObjects();
    for (ServerObject* p : *players) {
        if (!p || p->destroyed() || !usesAbilities(*p))
            continue;
        for (std::uint32_t a = 0; a < 6; ++a) {
            std::uint32_t& counter = p->playerData->abilityState[a];
            if (counter != 0 && --counter == 0)
                reportState(w, *p, a, 1);
        }
    }
    for (std::size_t i = 0; i < w.runningAbilities.size();) {
        const RunningAbility r = w.runningAbilities[i];
        ServerObject* p = w.objectById(r.playerId);
        if (!p || deadOrGone(*p)) {
            w.runningAbilities.erase(w.runningAbilities.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r.endFrame < fight.frame) {
            if (fight.things)
                w.seams->sound->playSoundNamed(w, *p, abilitySound(*fight.things, r.ability, 2));
            reportActive(w, *p, r.ability, 0);
            if (r.ability == ability::BerserkerCharge)
                w.setPlayerAction(*p, 13, fight.frame);
            // What ran above may have changed the list: find the entry again.
            const auto it =
                std::find_if(w.runningAbilities.begin(), w.runningAbilities.end(), [&](const RunningAbility& e) {
                    return e.playerId == r.playerId && e.ability == r.ability && e.endFrame == r.endFrame;
                });
            if (it != w.runningAbilities.end()) {
                i = static_cast<std::size_t>(it - w.runningAbilities.begin());
                w.runningAbilities.erase(it);
            }
            continue;
        }
        ++i;
    }
}

void endAbility(World& world, ServerObject& player, std::uint32_t ability) {
    if (ability < 1 || ability > 4)
        return;
    if (ability == ability::Harpoon && player.playerData && player.playerData->harpoonBolt != 0) {
        const ServerObject* bolt = world.objectById(player.playerData->harpoonBolt);
        const std::uint16_t self = player.networkNumber(), line = bolt ? bolt->networkNumber() : 0;
        world.queueMessage({0x9E, 0x0E, 0x00, low8(self), low8(self >> 8u), low8(line), low8(line >> 8u)}, 1, 0);
    }
    if (ability == ability::TreadLightly)
        world.endEnchantment(player, enchantSneak);
    reportActive(world, player, ability, 0);
    std::erase_if(world.runningAbilities,
                  [&](const RunningAbility& r) { return r.playerId == player.id && r.ability == ability; });
}

void cancelAbilities(World& world, ServerObject& player) {
    if (!usesAbilities(player))
        return;
    player.playerData->abilityState.fill(0);
    reportReset(world, player, 6);
    for (std::size_t i = 0; i < world.runningAbilities.size();) {
        if (world.runningAbilities[i].playerId != player.id) {
            ++i;
            continue;
        }
        reportActive(world, player, world.runningAbilities[i].ability, 0);
        world.runningAbilities.erase(world.runningAbilities.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void resetAbility(World& world, ServerObject& player, std::uint32_t ability) {
    if (!player.hasClass(PLAYER) || !usesAbilities(player) || ability >= 6)
        return;
    player.playerData->abilityState[ability] = 0;
    reportReset(world, player, ability);
    for (std::size_t i = 0; i < world.runningAbilities.size();) {
        const RunningAbility& r = world.runningAbilities[i];
        if (r.playerId != player.id || r.ability != ability) {
            ++i;
            continue;
        }
        reportActive(world, player, ability, 0);
        world.runningAbilities.erase(world.runningAbilities.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void releaseHarpoon(World& world, ServerObject& player, bool withSound) {
    if (withSound)
        world.seams->sound->playSound(world, player, soundHarpoonBroken);
    if (!player.playerData || player.playerData->harpoonBolt == 0)
        return;
    PlayerData& pd = *player.playerData;
    pd.harpoonTarget = 0;
    endAbility(world, player, ability::Harpoon);
    if (ServerObject* bolt = world.objectById(pd.harpoonBolt))
        world.deleteObject(*bolt);
    pd.harpoonBolt = 0;
}

// The seams the player update, the contacts, the damage rules and the
// objects pass call.

bool AbilityRules::abilityActive(World& world, const ServerObject& unit, std::uint32_t ability) {
    return qor::server::abilityActive(world, unit, ability);
}
std::int32_t AbilityRules::activeAbility(World& world, const ServerObject& unit, std::uint32_t ability) {
    return qor::server::activeAbility(world, unit, ability);
}
void AbilityRules::startAbility(Fight& fight, ServerObject& unit, std::uint32_t ability) {
    qor::server::startAbility(fight, unit, ability);
}
void AbilityRules::endAbility(World& world, ServerObject& unit, std::uint32_t ability) {
    qor::server::endAbility(world, unit, ability);
}
void AbilityRules::cancelAbilities(World& world, ServerObject& unit) {
    qor::server::cancelAbilities(world, unit);
}
void AbilityRules::resetAbility(World& world, ServerObject& player, int ability) {
    if (ability >= 0)
        qor::server::resetAbility(world, player, static_cast<std::uint32_t>(ability));
}
void AbilityRules::releaseHarpoon(World& world, ServerObject& holder, bool broken) {
    qor::server::releaseHarpoon(world, holder, broken);
}
void AbilityRules::releaseHarpoon(Fight& fight, ServerObject& player, bool withSound) {
    qor::server::releaseHarpoon(fight.world, player, withSound);
}
void AbilityRules::abilitiesFrame(Fight& fight) {
    abilityTick(fight);
}
bool AbilityRules::abilityAnimationStep(Fight& fight, ServerObject& unit, std::int32_t frames, std::int32_t delay,
                                        bool& goesOn) {
    const std::uint32_t previous = unit.playerData ? unit.playerData->animFrame : 0;
    const auto [handled, more] = abilityStep(fight, unit, previous, frames, delay);
    goesOn = more;
    return handled;
}

} // namespace qor::server
