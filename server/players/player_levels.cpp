#include "server/players/player_levels.h"
#include "server/players/player_rules.h"

#include "server/players/awards.h"
#include "server/world/mode_hooks.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/tables/game_data.h"

#include <algorithm>
#include <limits>
#include <string>

namespace qor::server {

using namespace object_class;

namespace {

struct ClassKeys {
    const char* health;
    const char* mana;
    const char* strength;
    const char* speed;
};

constexpr ClassKeys classKeys[3] = {
    {"WarriorMaxHealth", "WarriorMaxMana", "WarriorMaxStrength", "WarriorMaxSpeed"},
    {"WizardMaxHealth", "WizardMaxMana", "WizardMaxStrength", "WizardMaxSpeed"},
    {"ConjurerMaxHealth", "ConjurerMaxMana", "ConjurerMaxStrength", "ConjurerMaxSpeed"},
};

// The warrior's ability of each level 1 to 10; 0 none.
constexpr std::uint32_t levelAbility[11] = {0, 0, 1, 2, 4, 5, 3, 0, 0, 0, 0};

// Single-precision constants used in double arithmetic.
constexpr double oneNinth = static_cast<double>(1.0f / 9.0f);
constexpr double speedUnit = static_cast<double>(0.0001f);
constexpr double catchUpShare = static_cast<double>(0.01f);

std::u16string decimalText(float amount) {
    const std::string digits = std::to_string(floatToInt32(static_cast<double>(amount)));
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void setPlayerClassNumbers(ServerObject& unit, const qor::things::GameData* gd, std::uint32_t gameFlags,
                           const World* scales) {
    if (!unit.playerData)
        return;
    PlayerData& p = *unit.playerData;
    const std::size_t c = p.characterClass > 2 ? 0 : p.characterClass;
    const auto number = [&](const char* key) {
        return static_cast<double>(qor::things::gameNumber(gd, key, gameFlags, 0));
    };
    const auto scale = [&](const std::array<float, 3> World::*row, std::size_t cls) {
        return scales ? static_cast<double>((scales->*row)[cls]) : 1.0;
    };
    const double h = number(classKeys[c].health) * scale(&World::healthPotionScale, c);
    const double m = p.allClasses ? number("ConjurerMaxMana") * scale(&World::manaPotionScale, 2)
                                  : number(classKeys[c].mana) * scale(&World::manaPotionScale, c);
    const double t = p.allClasses ? number("WarriorMaxStrength") * scale(&World::strengthScale, 0)
                                  : number(classKeys[c].strength) * scale(&World::strengthScale, c);
    const double v = number(classKeys[c].speed) * scale(&World::speedScale, c);

    std::int32_t health, mana, strength, speedNumber;
    double speedValue;
    if (gameFlags & world_flag::Arena) {
        health = floatToInt32(h);
        mana = floatToInt32(m);
        strength = floatToInt32(t);
        speedNumber = floatToInt32(v);
        speedValue = v * speedUnit;
    } else {
        const double r = static_cast<double>(std::min<int>(p.level, 10) - 1);
        const double bh = number("BaseHealth"), bm = number("BaseMana");
        const double bs = number("BaseStrength"), bv = number("BaseSpeed");
        // A level far below the first (a level byte of 128 and more, which
        // only the console's cheat gives) runs the numbers below 0: they
        // stop there rather than wrap round to the top of their fields.
        health = std::max(floatToInt32(bh + (h - bh) * oneNinth * r + 0.5), 0);
        mana = floatToInt32(std::min(bm + (m - bm) * oneNinth * r, m) + 0.5);
        strength = std::max(floatToInt32(bs + (t - bs) * oneNinth * r + 0.5), 0);
        const double q = std::max(bv + (v - bv) * oneNinth * r, 0.0);
        speedValue = q * speedUnit;
        speedNumber = floatToInt32(q + 0.5);
    }
    unit.health = unit.maxHealth = static_cast<std::uint16_t>(health);
    p.mana = p.maxMana = static_cast<std::uint16_t>(mana < 0 ? 0 : mana);
    p.strength = static_cast<std::uint32_t>(strength);
    p.speedStat = speedNumber;
    unit.baseSpeed = unit.speed = static_cast<float>(speedValue);

    // Without a warrior's maximum strength to compare with (no game data)
    // the ratio is taken as 0 rather than dividing by zero.
    const double most = number("WarriorMaxStrength");
    const double k = most != 0 ? static_cast<double>(p.strength) / most : 0.0;
    unit.mass = static_cast<float>(20.0 * k + 10.0);
    const std::int64_t carry = floatToInt64((1250.0 * k + 750.0) * 1.5);
    unit.carryCapacity = carry == std::numeric_limits<std::int64_t>::min() ? 0 : static_cast<std::uint16_t>(carry);
}

void awardLevelAbilities(World* world, std::uint32_t gameFlags, ServerObject& unit, int levels, bool announce) {
    if (!unit.playerData)
        return;
    const int top = std::min(levels, 10);
    for (int level = 1; level <= top; ++level) {
        const std::uint32_t ability = levelAbility[level];
        if (ability == 0)
            continue;
        if (!(gameFlags & world_flag::Quest)) {
            // Every refresh (each level-up among them) walks the levels from
            // the first: an ability known already is passed over, not awarded
            // again with a "you already know that" notice for each.
            const PlayerData& p = *unit.playerData;
            if ((p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability]) == 0)
                awardAbility(world, unit, ability, announce);
        } else {
            // A quest character learns abilities from rewards only: the
            // level's own ability is marked unknown.
            PlayerData& p = *unit.playerData;
            (p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability]) = 0;
        }
    }
}

void World::awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int levels, bool announce) {
    qor::server::awardLevelAbilities(this, gameFlags, unit, levels, announce);
}

void World::refreshPlayerNumbers(ServerObject& unit, bool announce) {
    if (!unit.playerData)
        return;
    PlayerData& p = *unit.playerData;
    setPlayerClassNumbers(unit, gameData, flags, this);
    if (p.characterClass == 0) {
        if (!(flags & world_flag::Arena))
            awardLevelAbilities(flags, unit, std::min<int>(p.level, 10), announce);
        else if (!(flags & world_flag::Quest) && (arenaUsesProgress == 0 || questRestartPending != 0))
            awardLevelAbilities(flags, unit, 10, false);
    }
    p.reportedHealth = -1;
    p.reportedMana = -1;
    p.statsChanged = 1;
    unit.resendMask = -1;
}

void World::reportExperience(const ServerObject& unit) {
    if (!unit.playerData)
        return;
    const net::ReportExperience m{static_cast<std::uint32_t>(floatToInt32(static_cast<double>(unit.experience)))};
    queueMessage(net::encodeToBytes(m), 1, unit.id);
}

void levelUp(Fight& fight, ServerObject& unit) {
    if (!unit.playerData)
        return;
    World& w = fight.world;
    PlayerData& p = *unit.playerData;
    // The level is a signed byte: it stops at its top instead of wrapping.
    if (p.level == std::numeric_limits<std::int8_t>::max())
        return;
    const int next = p.level + 1;
    const float need = next < 0 ? 0.0f : w.gameNumber("XPTable", static_cast<std::uint64_t>(next));
    if (need > unit.experience)
        return;
    p.level = static_cast<std::int8_t>(next);
    w.refreshPlayerNumbers(unit, true);
    if (w.flags & world_flag::Solo) {
        fight.levelUpShow(&unit, 0);
        return;
    }
    w.informText(unit, "explevel.c:LevelUP");
    w.playSound(902, unit, 2, unit.networkNumber()); // LevelUp, heard by the player alone
}

void World::giveExperience(Fight& fight, ServerObject& unit, float amount) {
    unit.experience += amount;
    reportExperience(unit);
    const std::u16string digits = decimalText(amount);
    informText(unit, "health.c:gainpoints", std::u16string_view(digits));
    levelUp(fight, unit);
}

float catchUpExperience(Fight& fight, ServerObject& unit, float target) {
    if (unit.experience >= target)
        return 0;
    const auto gain =
        static_cast<float>((static_cast<double>(target) - static_cast<double>(unit.experience)) * catchUpShare + 1.0);
    unit.experience += gain;
    fight.world.reportExperience(unit);
    levelUp(fight, unit);
    return gain;
}

void killExperience(Fight& fight, ServerObject& victim) {
    World& w = fight.world;
    if (!(w.flags & world_flag::Solo) || victim.referenceId == 0)
        return;
    ServerObject* killer = w.objectById(victim.referenceId);
    if (!killer)
        return;
    ServerObject* player = w.owningPlayer(killer);
    if (!player || !player->hasClass(PLAYER))
        return;
    // From the killer along its owners to the player; a creature on the way
    // must be the player's own. A chain longer than the world has a loop.
    ServerObject* k = killer;
    for (std::size_t steps = 0; k && k != player && steps <= w.objects.size(); ++steps) {
        if (k->hasClass(MONSTER)) {
            if (!w.ownedBy(*player, *k))
                return;
            break;
        }
        if (k->ownerId == 0)
            break;
        k = w.objectById(k->ownerId);
    }
    if (player->experience < victim.experience) {
        const auto gain = static_cast<float>(
            (static_cast<double>(victim.experience) - static_cast<double>(player->experience)) * catchUpShare + 1.0);
        player->experience += gain;
        w.reportExperience(*player);
        levelUp(fight, *player);
        if (gain > 0) {
            const std::u16string digits = decimalText(gain);
            w.informText(*player, "health.c:gainpoints", std::u16string_view(digits));
        }
    }
    if (fight.modeHooks)
        fight.modeHooks->killRewarded(fight, victim, *player);
}

void World::giveGold(ServerObject& unit, std::uint32_t amount) {
    if (!unit.playerData)
        return;
    // A full purse stays full instead of wrapping around to nearly nothing.
    std::uint32_t& gold = unit.playerData->gold;
    gold = amount > std::numeric_limits<std::uint32_t>::max() - gold ? std::numeric_limits<std::uint32_t>::max()
                                                                     : gold + amount;
}

void spendGold(ServerObject& unit, std::uint32_t amount) {
    if (!unit.playerData)
        return;
    std::uint32_t& gold = unit.playerData->gold;
    gold = gold < amount ? 0 : gold - amount;
}

// The seams of a player's reset and of a death.

// With the world's per-class scales, as every later recompute has them: a
// quest's newcomer made without them kept his unscaled health through his
// character file's apply, a third of what the quest gives his class.
void PlayerRules::setPlayerClassNumbers(World& world, ServerObject& unit, std::uint32_t gameFlags) {
    qor::server::setPlayerClassNumbers(unit, world.gameData, gameFlags, &world);
}

void PlayerRules::awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int level) {
    qor::server::awardLevelAbilities(nullptr, gameFlags, unit, level, false);
}

void PlayerRules::creditKill(Fight& fight, ServerObject& victim) {
    killExperience(fight, victim);
}

} // namespace qor::server
