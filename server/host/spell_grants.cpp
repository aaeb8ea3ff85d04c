// Spell grants, classes, the quest's stat scales and the quest start.

#include "server/host/spell_grants.h"

#include "server/host/game_numbers.h"
#include "server/host/observers.h"
#include "server/host/quest_stages.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"
#include "server/items/trades.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t kLastSpell = 136;
constexpr std::uint32_t kNotSolo = 0x2000;
constexpr std::array<std::int32_t, 17> kSingleLevel{34,  134, 45,  46,  47,  48,  49,  117, 118,
                                                    119, 120, 121, 122, 123, 124, 125, 19};
constexpr std::array<float, 12> kQuestScales{3, 3, 3, 1, 3, 3, 1, 1, 1, 1, 1, 1};

bool quest(const World& w) {
    return (w.flags & world_flag::Quest) != 0;
}

std::uint32_t spellFlags(const qor::things::ThingDb* things, std::uint32_t spell) {
    const qor::things::SpellRecord* r = things ? things->spell(spell) : nullptr;
    return r ? r->flags : 0;
}

std::array<std::array<float, 3>*, 4> scaleRows(World& w) {
    return {&w.healthPotionScale, &w.manaPotionScale, &w.strengthScale, &w.speedScale};
}

} // namespace

namespace {

// The class's first spells, each at level 1; announced and to the bar when
// `announce` is set.
void grantStartingSpells(World& w, const qor::things::ThingDb* things, ServerObject& player, bool announce) {
    for (const std::int32_t spell : w.questRun.firstSpellsOf(player.playerData->characterClass))
        grantSpell(w, things, player, spell, announce, announce, 1);
}

} // namespace

void teachNewQuestCharacter(Fight& fight, ServerObject& player) {
    if (!player.playerData || !fight.things)
        return;
    World& w = fight.world;
    for (const std::int32_t spell : w.questRun.firstSpellsOf(player.playerData->characterClass))
        player.playerData->spellLevels[static_cast<std::size_t>(spell)] = 0;
    grantStartingSpells(w, fight.things, player, true);
    w.refreshPlayerNumbers(player, false);
}

bool isSingleLevelSpell(std::int32_t spell) {
    return std::find(kSingleLevel.begin(), kSingleLevel.end(), spell) != kSingleLevel.end();
}

bool grantSpell(World& w, const qor::things::ThingDb* things, ServerObject& player, std::int32_t spell, bool announce,
                bool extra, std::uint8_t level) {
    if (!player.playerData)
        return false;
    PlayerData& pd = *player.playerData;
    if (spell < 1 || spell > static_cast<std::int32_t>(kLastSpell)) {
        w.informText(player, "plyrspel.c:AwardSpellError");
        return false;
    }
    const std::uint32_t s = static_cast<std::uint32_t>(spell);
    const std::uint8_t cur = pd.spellLevels[s];
    const bool capped = (w.flags & (world_flag::Solo | world_flag::Quest)) != 0;
    const bool single = quest(w) && isSingleLevelSpell(spell);
    if (cur == 5 || (capped && cur == 3) || (single && cur != 0)) {
        w.informText(player, "plyrspel.c:MaxSpellLevel");
        return false;
    }
    std::uint8_t next = single ? 1 : static_cast<std::uint8_t>(std::min(cur + 1, quest(w) ? 3 : 5));
    if (level != 0)
        next = level;
    pd.spellLevels[s] = next;

    const std::uint32_t flags = spellFlags(things, s);
    const std::uint32_t group = (flags & 0x1000) ? 0x2000 : (flags & 0x4000) ? 0x8000 : (flags & 0x10000) ? 0x20000 : 0;
    if (group != 0)
        for (std::uint32_t i = 1; i <= kLastSpell; ++i) {
            if (spellFlags(things, i) & group)
                pd.spellLevels[i] =
                    static_cast<std::uint8_t>(std::min<int>(level != 0 ? level : pd.spellLevels[i] + 1, 5));
            if (quest(w) && pd.spellLevels[s] > 3)
                pd.spellLevels[s] = 3;
        }

    if (announce) {
        w.playSound(226, player);
        const bool soloQuiet = (w.flags & world_flag::Solo) && (s == kSpellGlyph || (flags & 0x15000));
        const bool questQuiet = quest(w) && pd.questState == 0;
        if (!soloQuiet && !questQuiet)
            for (ServerObject* p : livePlayers(w)) {
                std::vector<std::uint8_t> m{0xF0, 0x1E, static_cast<std::uint8_t>(s)};
                putU16(m, static_cast<std::uint16_t>(player.id));
                w.queueMessage(std::move(m), 1, p->id);
            }
        // A shop open in a solo game offers what the player may learn: it
        // ends, and opens again with the new spell taken into account.
        if ((w.flags & world_flag::Solo) && extra && pd.tradeId != 0 && tradeById(w, pd.tradeId))
            cancelTrade(w, player);
    }
    w.queueMessage({0x6F, static_cast<std::uint8_t>(s), pd.spellLevels[s],
                    static_cast<std::uint8_t>((extra ? 0x80 : 0) | (announce ? 1 : 0))},
                   1, player.id);
    return true;
}

void setPlayerClass(Fight& fight, ServerObject& player, std::uint8_t c) {
    World& w = fight.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    pd.requestedClass = c;
    if (c == pd.characterClass)
        return;
    pd.characterClass = c;
    pd.guideEntries.fill(0);
    pd.spellLevels.fill(0);
    if (quest(w) && fight.things)
        grantStartingSpells(w, fight.things, player, false);
    else if (!quest(w) && (w.flags & kNotSolo) && c != 0)
        std::fill(pd.spellLevels.begin() + 1, pd.spellLevels.end(), std::uint8_t{3});
    w.refreshPlayerNumbers(player, true);
    sendStatMultipliers(w, player);
    if (fight.things) {
        const Items items = Items::of(fight);
        const std::vector<std::uint32_t> carried = player.inventory;
        for (std::uint32_t id : carried) {
            ServerObject* o = w.objectById(id);
            if (o && !o->deleted && o->hasFlag(object_flag::EQUIPPED) && o->hasClass(WEAPON | ARMOR | WAND) &&
                !items.classCanUse(player, *o))
                items.unequip(player, *o, true, true);
        }
    }
}

std::optional<std::uint8_t> forcedQuestClass(const World& w) {
    const QuestState& q = w.questRun;
    if (q.forceClass && quest(w) && !q.characterSaving && q.forcedClass <= 2)
        return q.forcedClass;
    return std::nullopt;
}

void restoreChosenClasses(Fight& fight) {
    World& w = fight.world;
    const auto forced = forcedQuestClass(w);
    for (ServerObject* p : livePlayers(w)) {
        if (!p->playerData)
            continue;
        if (forced) {
            const std::uint8_t chosen = p->playerData->requestedClass;
            setPlayerClass(fight, *p, *forced);
            // The class asked for stays what the player chose.
            p->playerData->requestedClass = chosen;
        } else if (p->playerData->requestedClass <= 2) {
            setPlayerClass(fight, *p, p->playerData->requestedClass);
        }
    }
}

std::int8_t questStartLevel(const World& w, float experience) {
    if (w.flags & kNotSolo)
        return 10;
    // A NaN counts as no experience; below the first step is still level 1.
    const float xp = std::isnan(experience) ? 0.0f : experience;
    int level = 10;
    for (int j = 0; j <= 10; ++j)
        if (w.gameNumber("XPTable", static_cast<std::uint64_t>(j)) > xp) {
            level = j - 1;
            break;
        }
    return static_cast<std::int8_t>(std::clamp(level, 1, 10));
}

void startQuestGame(Fight& fight) {
    World& w = fight.world;
    setQuestStage(w, 0);
    if (w.questRun.maps)
        w.questRun.maps->reset();
    w.flags &= ~0x10000u;
    queueBroadcast(w, {0xF0, 0x00});

    for (ServerObject* p : livePlayers(w)) {
        if (!p->playerData)
            continue;
        p->playerData->questState = 0;
        if (const auto forced = forcedQuestClass(w))
            setPlayerClass(fight, *p, *forced);
    }

    std::uint32_t taking = 0;
    for (ServerObject* p : livePlayers(w)) {
        if (!p->playerData)
            continue;
        PlayerData& pd = *p->playerData;
        resetQuestTallies(w, *p);
        if (taking < 6 && pd.joinBlocked == 0) {
            pd.questState = 1;
            ++taking;
            std::vector<std::uint8_t> m{0xF0, 0x01};
            putU16(m, static_cast<std::uint16_t>(p->id));
            queueBroadcast(w, std::move(m));
        } else {
            pd.questState = 0;
        }
        pd.level = questStartLevel(w, p->experience);
        pd.guideEntries.fill(0);
        pd.spellLevels.fill(0);
        pd.allClassAbilities.fill(0);
        if (fight.things)
            grantStartingSpells(w, fight.things, *p, true);
        w.refreshPlayerNumbers(*p, false);
        pd.extraLives = gameInteger(w, "QuestGameStartingExtraLives");
        if (fight.things) {
            const Items items = Items::of(fight);
            items.giveStartingOutfit(*p);
            const std::vector<std::uint32_t> carried = p->inventory;
            for (std::uint32_t id : carried) {
                ServerObject* o = w.objectById(id);
                if (!o || o->deleted)
                    continue;
                const bool weapon = o->hasClass(WEAPON) && (o->subclasses & (0x200 | 0x8000));
                const bool armour = o->hasClass(ARMOR) && !(armorBitOf(*o) & 0x405);
                if (weapon || armour) {
                    items.takeOutOfInventory(*p, *o);
                    w.deleteObject(*o);
                }
            }
            std::uint32_t plain = 0xFFFFFFFFu;
            if (pd.characterClass == 0) {
                items.giveNewItem(*p, "Sword", plain, true);
            } else if (pd.characterClass == 1) {
                const qor::things::ModifierDb* mods = fight.modifiers;
                const auto* replenish = mods ? mods->find("Replenishment1") : nullptr;
                if (replenish)
                    plain = (plain & ~0xFF0000u) | (static_cast<std::uint32_t>(replenish->id & 0xFF) << 16);
                items.giveNewItem(*p, "SulphorousFlareWand", plain, true);
            } else if (pd.characterClass == 2) {
                items.giveNewItem(*p, "Bow", plain, true);
            }
        }
        if (pd.questState == 0)
            makeObserver(fight, *p, 0, false);
    }

    removeAllTeams(w, true);
    if (Team* team = addTeam(w, 0)) {
        team->colour = 9;
        renameTeam(w, *team, worldText(w, "modifier.db:MaterialTeamOrangeDesc"));
        // The quest team lives through the stages: team play stays on.
        w.teamRules |= 0x4;
        queueBroadcast(w, teamMessage(w, *team));
        const std::uint8_t id = team->id;
        for (ServerObject* p : livePlayers(w))
            if (p->playerData && p->playerData->questState == 1)
                joinTeam(w, id, *p, true, false, fight.rng, fight.frame);
    }

    auto rows = scaleRows(w);
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t c = 0; c < 3; ++c) {
            w.questRun.savedStatScales[g * 3 + c] = (*rows[g])[c];
            (*rows[g])[c] = kQuestScales[g * 3 + c];
        }
    for (ServerObject* p : livePlayers(w)) {
        w.refreshPlayerNumbers(*p, false);
        sendStatMultipliers(w, *p);
    }
}

void sendStatMultipliers(World& w, const ServerObject& player) {
    if (!player.playerData || player.playerData->characterClass > 2)
        return;
    const std::size_t c = player.playerData->characterClass;
    auto rows = scaleRows(w);
    std::vector<std::uint8_t> m{0xEF};
    const float values[4] = {(*rows[0])[c], (*rows[1])[player.playerData->allClasses ? 2 : c], (*rows[2])[c],
                             (*rows[3])[c]};
    for (float v : values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        qor::appendU32(m, bits);
    }
    w.queueMessage(std::move(m), 1, player.id);
}

void restoreStatMultipliers(World& w, bool resend) {
    auto rows = scaleRows(w);
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t c = 0; c < 3; ++c)
            (*rows[g])[c] = w.questRun.savedStatScales[g * 3 + c];
    for (ServerObject* p : livePlayers(w)) {
        w.refreshPlayerNumbers(*p, false);
        if (resend)
            sendStatMultipliers(w, *p);
    }
}

} // namespace qor::server
