#include "server/spells/spell_requests.h"

#include "server/world/mode_hooks.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace qor::server {

namespace {

constexpr std::uint32_t flagBothClasses = 0x1000000;
constexpr std::uint32_t flagWizard = 0x2000000;
constexpr std::uint32_t flagConjurer = 0x4000000;
constexpr std::uint32_t flagOffensive = 0x20;
constexpr std::uint32_t flagPrizeRestricted = 0x80000;

constexpr std::uint32_t arenaFlags = world_flag::KingOfTheRealm | world_flag::CaptureTheFlag | world_flag::Flagball |
                                     world_flag::Deathmatch | world_flag::Elimination;

constexpr std::uint32_t soundPermanentFizzle = 231;
constexpr std::uint32_t soundManaEmpty = 232;

const qor::things::SpellRecord* recordOf(const World& world, std::uint32_t spell) {
    if (!world.thingDb || spell == 0 || spell > highestSpellId)
        return nullptr;
    return world.thingDb->spell(spell);
}

std::string_view typeNameOf(const World& world, const ServerObject& object) {
    if (!world.thingDb || object.typeId == 0 || object.typeId > world.thingDb->types.size())
        return {};
    return world.thingDb->types[object.typeId - 1u].name;
}

bool hasEnchantment(const ServerObject& object, std::uint32_t bit) {
    return (object.enchantments >> bit) & 1u;
}

// Live objects of one of the type names owned by `owner`.
int ownedCount(const World& world, const ServerObject& owner, std::initializer_list<std::string_view> names,
               std::uint32_t requiredClasses = 0) {
    int count = 0;
    for (const auto& [id, object] : world.objects) {
        if (object.ownerId != owner.id || object.destroyed() || object.deleted)
            continue;
        if (requiredClasses && (object.classes & requiredClasses) != requiredClasses)
            continue;
        const std::string_view name = typeNameOf(world, object);
        if (std::find(names.begin(), names.end(), name) != names.end())
            ++count;
    }
    return count;
}

bool ownsLive(const World& world, const ServerObject& owner, std::string_view name) {
    return ownedCount(world, owner, {name}) > 0;
}

bool playsOwnLevelsInArena(const World& world) {
    return world.ownLevelsInArena && (world.flags & world_flag::Arena) && !(world.flags & world_flag::Quest) &&
           !world.ownLevelsBlocked;
}

int countLimit(World& world, std::string_view name, int level) {
    const int index = std::max(level - 1, 0);
    return qor::floatToInt32(world.gameNumber(name, static_cast<std::uint64_t>(index)));
}

SpellCaster& casterState(World& world, const ServerObject& player) {
    return world.spellCasters[player.id];
}

void refuse(World& world, const ServerObject& player, std::uint32_t code) {
    Spells::sendResult(world, player, code);
    world.playSound(soundPermanentFizzle, player);
}

} // namespace

SpellCost spellCost(World& world, std::uint32_t spell, bool hasPlayerRecord, bool asTrap) {
    if (spell >= 75 && spell <= 114)
        return {hasPlayerRecord ? std::min<std::uint32_t>(world.seams->spell->summonManaCost(world, spell), 65535) : 0,
                0};
    if (asTrap) {
        std::string_view rule;
        if (spell == 24)
            rule = "EnergyBoltTrapCost";
        else if (spell == 43)
            rule = "LightningTrapCost";
        else if (spell == 56)
            rule = "ManaBombTrapCost";
        if (!rule.empty())
            return {static_cast<std::uint32_t>(std::clamp(qor::floatToInt32(world.gameNumber(rule, 0)), 0, 65535)), 0};
    }
    const qor::things::SpellRecord* record = recordOf(world, spell);
    return {record ? record->manaCost : 0u, 0};
}

bool canPay(const ServerObject& object, SpellCost cost) {
    const std::uint32_t mana = object.playerData ? object.playerData->mana : 0u;
    if (mana < cost.mana)
        return false;
    if (cost.health == 0)
        return true;
    return cost.health < object.health;
}

void payCost(ServerObject& object, SpellCost cost) {
    if (object.playerData) {
        PlayerData& p = *object.playerData;
        p.mana = static_cast<std::uint16_t>(p.mana > cost.mana ? p.mana - cost.mana : 0u);
    }
    if (cost.health != 0) {
        object.health = static_cast<std::uint16_t>(cost.health < object.health ? object.health - cost.health : 1u);
        if (object.health == 0)
            object.health = 1;
        if (object.playerData)
            object.playerData->reportedHealth = -1;
    }
}

void refundCost(ServerObject& object, SpellCost cost) {
    if (object.playerData) {
        PlayerData& p = *object.playerData;
        p.mana = static_cast<std::uint16_t>(std::min<std::uint32_t>(p.mana + cost.mana, p.maxMana));
    }
    if (cost.health != 0) {
        object.health =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(object.health + cost.health, object.maxHealth));
        if (object.playerData)
            object.playerData->reportedHealth = -1;
    }
}

namespace Spells {

int spellLevel(World& world, const ServerObject& caster, std::uint32_t spell) {
    if (typeNameOf(world, caster) == "ImaginaryCaster")
        return 1;
    if ((world.flags & arenaFlags) || world.fixedArenaLevels) {
        if (!(caster.playerData && playsOwnLevelsInArena(world)))
            return 3;
    }
    if (!caster.playerData)
        return caster.monsterData ? static_cast<int>(caster.monsterData->spellLevel) : 3;
    return spell <= highestSpellId ? caster.playerData->spellLevels[spell] : 0;
}

std::uint32_t checkLegal(World& world, const ServerObject& caster, std::uint32_t spell) {
    const qor::things::SpellRecord* record = recordOf(world, spell);
    if (!record || world.spellDisabled[spell])
        return spell_result::Illegal;
    if (!caster.playerData || caster.playerData->allClasses)
        return spell_result::Ok;
    switch (caster.playerData->characterClass) {
        case 1:
            return (record->flags & (flagBothClasses | flagWizard)) ? spell_result::Ok : spell_result::BadSkill;
        case 2:
            return (record->flags & (flagBothClasses | flagConjurer)) ? spell_result::Ok : spell_result::BadSkill;
        default:
            return spell_result::BadSkill;
    }
}

std::uint32_t checkLimits(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap) {
    const qor::things::SpellRecord* record = recordOf(world, spell);
    if (!asTrap && record && (record->flags & flagPrizeRestricted)) {
        if ((world.flags & world_flag::KingOfTheRealm) && caster.team != 0 && ownsLive(world, caster, "Crown"))
            return spell_result::RestrictedByCrown;
        if ((world.flags & world_flag::Flagball) && ownsLive(world, caster, "GameBall"))
            return spell_result::RestrictedByBall;
        if (world.flags & world_flag::CaptureTheFlag) {
            for (std::uint32_t id : caster.inventory) {
                auto it = world.objects.find(id);
                if (it != world.objects.end() && it->second.hasClass(object_class::FLAG))
                    return spell_result::RestrictedByFlag;
            }
        }
    }
    if (hasEnchantment(caster, enchant::ANTI_MAGIC))
        return spell_result::NotStartedWarCry;
    if (!(world.flags & world_flag::Quest) && spell >= 111 && spell <= 114)
        return spell_result::Illegal;
    switch (spell) {
        case 29:
            if (ownedCount(world, caster, {"LargeFist", "MediumFist", "SmallFist"}) > 0)
                return spell_result::TooManySpells;
            break;
        case 31:
            if (ownsLive(world, caster, "DeathBall"))
                return spell_result::TooManySpells;
            break;
        case 52:
            if (ownsLive(world, caster, "Meteor"))
                return spell_result::TooManySpells;
            break;
        case 50:
            if (ownedCount(world, caster, {"MagicMissile"}) >=
                countLimit(world, "MagicMissileCount", spellLevel(world, caster, spell)))
                return spell_result::TooManySpells;
            break;
        case 58:
            if (ownedCount(world, caster, {"Pixie"}) >=
                countLimit(world, "PixieCount", spellLevel(world, caster, spell)))
                return spell_result::TooManySpells;
            break;
        default:
            break;
    }
    return spell_result::Ok;
}

std::uint32_t checkCast(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap) {
    if (const std::uint32_t code = checkLimits(world, caster, spell, asTrap))
        return code;
    return world.modeHooks ? world.modeHooks->castRefusal(world, caster, spell, asTrap) : 0u;
}

std::uint32_t checkSpell(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap) {
    if (const std::uint32_t code = checkLegal(world, caster, spell))
        return code;
    return checkCast(world, caster, spell, asTrap);
}

ServerObject* playerTarget(World& world, const ServerObject& player) {
    if (!player.playerData || player.playerData->cursorTarget == 0)
        return nullptr;
    auto it = world.objects.find(player.playerData->cursorTarget);
    if (it == world.objects.end() || it->second.destroyed())
        return nullptr;
    return &it->second;
}

SpellCost cost(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap) {
    const SpellCost base = spellCost(world, spell, static_cast<bool>(caster.playerData), asTrap);
    if (!world.modeHooks)
        return base;
    const std::optional<CastCost> answer = world.modeHooks->castCost(world, caster, spell, base.mana, asTrap);
    if (!answer)
        return base;
    const CastCost kept = clampCastCost(*answer);
    return {static_cast<std::uint32_t>(kept.mana), static_cast<std::uint32_t>(kept.health)};
}

void sendResult(World& world, const ServerObject& player, std::uint32_t code) {
    world.queueForPlayer(player, {0xA9, 0, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                  static_cast<std::uint8_t>(code >> 16), static_cast<std::uint8_t>(code >> 24)});
}

void trySpell(World& world, ServerObject& player, std::span<const std::uint32_t, 5> spells, std::uint8_t extra) {
    if (!player.playerData)
        return;
    const SpellCaster& state = casterState(world, player);
    const std::uint32_t stateFlags = player.playerData->stateFlags;
    if ((stateFlags & 0x1) && state.hint == 0)
        world.informText(player, "GeneralPrint:NoSpellWarningGeneral");
    if ((stateFlags & 0x2) && state.hint == 0)
        world.informText(player, "GeneralPrint:ConjureNoSpellWarning1");
    if (stateFlags & 0x3)
        return;
    if (!(world.flags & world_flag::Solo) && player.hasFlag(object_flag::AIRBORNE))
        return;
    if (world.flags & world_flag::ChatMap)
        return;
    const bool single = spells[0] != 0 && spells[1] == 0;
    // Every id is checked before any record is looked up by it.
    if (single && spells[0] <= highestSpellId && !(world.flags & world_flag::Quest)) {
        const qor::things::SpellRecord* record = recordOf(world, spells[0]);
        ServerObject* target = playerTarget(world, player);
        if (record && (record->flags & flagOffensive) && target && !world.isEnemy(player, *target))
            return;
    }
    if (!beginCasting(world, player, spells, extra) && single) {
        const std::uint32_t id = spells[0];
        world.queueForPlayer(player,
                             {0xDF, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0, 0, 0});
    }
}

bool beginCasting(World& world, ServerObject& player, std::span<const std::uint32_t, 5> spells, std::uint8_t extra) {
    if (!player.playerData || player.hasFlag(object_flag::DEAD | object_flag::DESTROYED | object_flag::NO_UPDATE))
        return false;
    for (std::uint32_t id : spells)
        if (id > highestSpellId)
            return false;
    SpellCaster& state = casterState(world, player);
    if (state.castLock)
        return false;
    const PlayerData& data = *player.playerData;
    std::uint8_t count = 0;
    while (count < spells.size() && spells[count] != 0)
        ++count;
    const std::span<const std::uint32_t> listed = spells.first(count);
    for (std::uint32_t id : listed) {
        if (data.spellLevels[id] == 0) {
            if (playsOwnLevelsInArena(world))
                world.informText(player, "plyrspel.c:SpellUnknown");
            return false;
        }
    }
    if (state.castStartMark || state.queue.active)
        return false;
    const bool asTrap = std::find(listed.begin(), listed.end(), spellGlyph) != listed.end();
    if (asTrap) {
        std::uint64_t mana = 0, health = 0;
        for (std::uint32_t id : listed) {
            const SpellCost c = cost(world, player, id, true);
            mana += c.mana;
            health += c.health;
        }
        if (mana > data.mana || (health != 0 && health >= player.health)) {
            sendResult(world, player, spell_result::NotEnoughManaGlyph);
            world.playSound(soundManaEmpty, player);
            return false;
        }
        if (data.characterClass == 2) {
            if (!world.seams->spell->mayControlBomber(world, player)) {
                refuse(world, player, spell_result::CreatureControlFailed);
                return false;
            }
            const int bombers = [&] {
                int n = 0;
                for (const auto& [id, object] : world.objects)
                    if (object.ownerId == player.id && !object.destroyed() && !object.deleted &&
                        object.hasClass(object_class::MONSTER) && (object.subclasses & monster_subclass::BOMBER))
                        ++n;
                return n;
            }();
            if (bombers >= qor::floatToInt32(world.gameNumber("MaxBomberCount", 0))) {
                refuse(world, player, spell_result::TooManyGlyphs);
                return false;
            }
        } else if (static_cast<std::int64_t>(data.trapCount) >=
                   qor::floatToInt32(world.gameNumber("MaxTrapCount", 0))) {
            refuse(world, player, spell_result::TooManyGlyphs);
            return false;
        }
        for (std::uint32_t id : listed) {
            if (const std::uint32_t code = checkSpell(world, player, id, true)) {
                refuse(world, player, code);
                return false;
            }
        }
    } else if (const std::uint32_t code = checkSpell(world, player, count ? listed[0] : 0u, false)) {
        refuse(world, player, code);
        return false;
    }
    if (count == 0)
        return false;
    player.playerData->action = 2;
    state.castStartMark = 1;
    state.castingStartFrame = world.frame;
    state.queue = SpellQueue{};
    std::copy(listed.begin(), listed.end(), state.queue.spells.begin());
    state.queue.count = count;
    state.queue.frame = world.frame;
    state.queue.extra = extra;
    state.queue.asTrap = asTrap;
    state.queue.active = true;
    state.gestures.emplace();
    std::erase(world.castingPlayers, player.id);
    world.castingPlayers.push_back(player.id);
    return true;
}

} // namespace Spells
} // namespace qor::server
