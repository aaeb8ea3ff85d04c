#include "server/saves/player_collect.h"

#include "server/world/map_names.h"

#include "server/items/quest_item_legality.h"
#include "server/saves/inventory_host.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/player/game_data_section.h"
#include "qor/player/identity_sections.h"
#include "qor/player/list_sections.h"
#include "qor/player/spell_sets.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace qor::server {

namespace {

using Data = std::optional<std::vector<std::uint8_t>>;
using namespace object_flag;

constexpr std::uint32_t soloFlag = world_flag::Solo, questFlag = world_flag::Quest, arenaFlag = world_flag::Arena;

bool arenaOnly(const World& w) {
    return (w.flags & arenaFlag) && !(w.flags & questFlag);
}

std::int32_t gameLimit(const World& w, std::string_view name) {
    return qor::floatToInt32(static_cast<double>(w.gameNumber(name)));
}

Data collectAttrib(Fight& fight, ServerObject& player) {
    const World& w = fight.world;
    const PlayerData& pd = *player.playerData;
    qor::player::Attrib a;
    a.version = 5;
    a.characterKind = (w.flags & questFlag) ? 4u : (w.flags & soloFlag) ? 1u : 2u;
    if (pd.playerName.size() >= 25)
        return std::nullopt;
    a.name = pd.playerName;
    a.attributes = {static_cast<std::uint32_t>(pd.speedStat), pd.strength, pd.carriedValues[0], pd.carriedValues[1]};
    a.characterClass = pd.characterClass;
    a.extraByte1 = pd.attribByte1;
    a.colours = pd.attribColours;
    std::copy(pd.colours.begin(), pd.colours.end(), a.clothes.begin());
    a.extraByte2 = pd.attribByte2;
    if (pd.extraLives > gameLimit(w, "MaxExtraLives"))
        return std::nullopt;
    a.extraLives = static_cast<std::uint32_t>(pd.extraLives);
    a.extraValue = pd.gauntletValue;
    return qor::player::writeAttribSection(a);
}

Data collectStatus(Fight& fight, ServerObject& player) {
    const PlayerData& pd = *player.playerData;
    qor::player::Status s;
    s.version = 2;
    if (fight.world.flags & soloFlag)
        s.body = qor::player::StatusBody{player.maxHealth, pd.maxMana,         player.health,      pd.mana,
                                         player.poison,    player.poisonTicks, player.poisonTimer, player.experience,
                                         player.facing};
    return qor::player::writeStatusSection(s);
}

Data collectSpellbook(Fight& fight, ServerObject& player) {
    const World& w = fight.world;
    const PlayerData& pd = *player.playerData;
    qor::player::Spellbook book;
    book.version = 3;
    if (!arenaOnly(w)) {
        if (!(w.flags & (soloFlag | questFlag)))
            return std::nullopt;
        std::vector<qor::player::Spellbook::Entry> entries;
        const bool warrior = pd.characterClass == 0;
        for (std::uint32_t n = 1; n <= (warrior ? 5u : 136u); ++n)
            if (pd.spellLevels[n] != 0)
                entries.push_back({std::string(warrior ? qor::player::abilityName(static_cast<std::int32_t>(n))
                                                       : qor::things::spellName(n)),
                                   pd.spellLevels[n]});
        book.entries = std::move(entries);
    }
    return qor::player::writeSpellbookSection(book);
}

// Enchantments in the order the file keeps them; 28, 30 and 31 never go.
constexpr std::array<std::uint8_t, 29> savedEnchantments{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                         16, 17, 18, 19, 20, 21, 22, 24, 25, 27, 29, 26, 23, 0};

bool abilityRuns(const World& w, const ServerObject& player, std::uint32_t ability, const RunningAbility** found) {
    for (const RunningAbility& r : w.runningAbilities)
        if (r.playerId == player.id && r.ability == ability) {
            if (found)
                *found = &r;
            return true;
        }
    return false;
}

Data collectEnchantments(Fight& fight, ServerObject& player) {
    const World& w = fight.world;
    const PlayerData& pd = *player.playerData;
    qor::player::Enchantment e;
    e.version = 5;
    if (!(w.flags & arenaFlag)) {
        if (!(w.flags & soloFlag))
            return std::nullopt;
        std::vector<qor::player::EnchantmentEntry> entries;
        for (std::uint8_t n : savedEnchantments) {
            if (!(player.enchantments & (1u << n)))
                continue;
            qor::player::EnchantmentEntry entry{std::string(qor::map::xfer::enchantmentNames[n]),
                                                player.enchantFrames[n], player.enchantPower[n], 0};
            if (n == enchant::SHIELD) {
                entry.shieldValue = 100;
                for (const DurationSpell& d : w.lastingSpells.records)
                    if (d.spell == spellShield && d.targetId == player.id && !d.ended) {
                        entry.shieldValue = static_cast<std::uint32_t>(d.value);
                        break;
                    }
            }
            entries.push_back(std::move(entry));
        }
        e.entries = std::move(entries);
        if (pd.characterClass == 0) {
            qor::player::Cooldowns c;
            const RunningAbility* tread = nullptr;
            c.berserkActive = abilityRuns(w, player, 1, nullptr) ? 1 : 0;
            c.treadLightlyActive = abilityRuns(w, player, 4, &tread) ? 1 : 0;
            c.treadLightlyFrames = tread ? static_cast<std::int32_t>(tread->endFrame - fight.frame) : -1;
            c.cooldowns.assign(pd.abilityCooldowns.begin() + (c.berserkActive ? 1 : 0), pd.abilityCooldowns.end());
            e.cooldowns = std::move(c);
        }
    }
    return qor::player::writeEnchantmentSection(e);
}

Data collectFieldGuide(Fight& fight, ServerObject& player) {
    const World& w = fight.world;
    qor::player::FieldGuide g;
    g.version = 1;
    if (!arenaOnly(w)) {
        if (!(w.flags & (soloFlag | questFlag)))
            return std::nullopt;
        std::vector<std::string> names;
        for (std::size_t n = 1; n <= 40; ++n)
            if (player.playerData->guideEntries[n])
                names.emplace_back(qor::things::guideNames[n - 1]);
        g.names = std::move(names);
    }
    return qor::player::writeFieldGuideSection(g);
}

Data collectJournal(Fight& fight, ServerObject& player) {
    const World& w = fight.world;
    qor::player::Journal j;
    j.version = 1;
    if (!(w.flags & arenaFlag)) {
        if (!(w.flags & soloFlag))
            return std::nullopt;
        std::vector<qor::player::Journal::Entry> entries;
        const auto& journal = player.playerData->journal;
        for (auto it = journal.rbegin(); it != journal.rend(); ++it)
            entries.push_back({it->name, it->kind});
        j.entries = std::move(entries);
    }
    return qor::player::writeJournalSection(j);
}

Data collectGameData(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (w.flags & arenaFlag)
        return std::vector<std::uint8_t>{};
    qor::player::GameData g;
    g.version = 5;
    g.nextExtent = w.nextScriptId;
    auto& field = player.playerData->fileMapName;
    // The saved map's folder is named without ".map".
    const std::string_view mapName = mapStem(w.mapName);
    const std::size_t copied = std::min<std::size_t>(mapName.size(), field.size());
    std::copy_n(mapName.begin(), copied, field.begin());
    if (copied < field.size())
        field[copied] = 0;
    const std::size_t n = static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin());
    g.mapNameBytes.assign(2 * n, 0);
    std::copy_n(field.begin(), std::min<std::size_t>(2 * n, field.size()), g.mapNameBytes.begin());
    if (w.flags & soloFlag)
        for (const GameVariable& v : w.gameVariables)
            g.questVariables.push_back({v.name, v.kind, v.value});
    for (auto it = w.magicWalls.rbegin(); it != w.magicWalls.rend(); ++it) {
        qor::player::GameData::MagicWall m;
        m.value = it->covered;
        const WallCell* cell = w.wallCell(it->cellX, it->cellY);
        m.bytes = {static_cast<std::uint8_t>(it->cellX),
                   static_cast<std::uint8_t>(it->cellY),
                   it->oldMaterial,
                   it->oldFacing,
                   it->oldVariation,
                   cell ? cell->material : std::uint8_t{0},
                   cell ? cell->variation : std::uint8_t{0},
                   cell ? cell->facing : std::uint8_t{0},
                   cell ? cell->health : std::uint8_t{0}};
        g.magicWalls.push_back(m);
    }
    g.lastByte = w.chapter;
    return qor::player::writeGameDataSection(g);
}

Data collectPad(Fight&, ServerObject&) {
    return qor::player::writePadSection(qor::player::Pad{});
}

struct Handler {
    std::uint32_t id;
    Data (*collect)(Fight&, ServerObject&);
};

} // namespace

std::optional<qor::player::PlayerFile> collectPlayerFile(Fight& fight, ServerObject& player) {
    if (!player.playerData || !fight.things)
        return std::nullopt;
    static constexpr std::array<Handler, 9> handlers{{{2, collectAttrib},
                                                      {3, collectStatus},
                                                      {4, collectInventory},
                                                      {8, collectFieldGuide},
                                                      {5, collectSpellbook},
                                                      {6, collectEnchantments},
                                                      {9, collectJournal},
                                                      {10, collectGameData},
                                                      {11, collectPad}}};
    qor::player::PlayerFile file;
    for (const Handler& h : handlers) {
        Data data = h.collect(fight, player);
        if (!data)
            return std::nullopt;
        file.sections.push_back({h.id, std::move(*data)});
    }
    return file;
}

std::optional<qor::player::PlayerFile> collectQuestPlayerFile(Fight& fight, ServerObject& player) {
    if (!player.playerData)
        return std::nullopt;
    World& w = fight.world;
    PlayerData& pd = *player.playerData;
    const std::vector<std::uint32_t> inventory = player.inventory;
    const auto spells = pd.spellLevels;
    const auto guide = pd.guideEntries;
    const std::int32_t staffLimit = gameLimit(w, "ForceOfNatureStaffLimit");
    std::map<std::string, int, std::less<>> seen;
    std::erase_if(player.inventory, [&](std::uint32_t id) {
        const ServerObject* o = w.objectById(id);
        if (!o || o->destroyed() || !isLegalQuestItem(*o, fight.modifiers))
            return true;
        const std::string_view type = fight.things && o->typeId != 0 && o->typeId <= fight.things->types.size()
                                          ? std::string_view(fight.things->types[o->typeId - 1u].name)
                                          : std::string_view{};
        const int n = ++seen[std::string(type)];
        if ((o->classes & object_class::FOOD) && n >= 10)
            return true;
        return type == "InfinitePainWand" && n > staffLimit;
    });
    if (pd.characterClass != 0)
        for (std::uint32_t n = 0; n <= 136; ++n)
            if (pd.spellLevels[n] != 0)
                pd.spellLevels[n] = isQuestLegalSpell(n) ? std::min<std::uint8_t>(pd.spellLevels[n], 3) : 0;
    for (std::uint32_t n = 0; n <= 40; ++n)
        if (pd.guideEntries[n] && !isQuestLegalCreature(n))
            pd.guideEntries[n] = 0;
    std::optional<qor::player::PlayerFile> file;
    try {
        file = collectPlayerFile(fight, player);
    } catch (...) {
        player.inventory = inventory;
        pd.spellLevels = spells;
        pd.guideEntries = guide;
        throw;
    }
    player.inventory = inventory;
    pd.spellLevels = spells;
    pd.guideEntries = guide;
    return file;
}

std::vector<std::uint8_t> encipheredPlayerFile(Fight& fight, ServerObject& player, const StockKeys& keys) {
    const std::optional<qor::player::PlayerFile> file = collectPlayerFile(fight, player);
    if (!file)
        return {};
    std::vector<std::uint8_t> bytes = file->encode();
    qor::player::encipherPlayerBytes(bytes, keys);
    return bytes;
}

} // namespace qor::server
