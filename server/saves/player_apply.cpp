#include "server/saves/player_apply.h"

#include "server/items/inventory.h"
#include "server/items/quest_item_legality.h"
#include "server/saves/apply_refusal.h"
#include "server/saves/god_mode.h"
#include "server/saves/inventory_host.h"
#include "server/saves/player_file_checks.h"
#include "server/saves/player_sections.h"
#include "server/spells/lasting_spells.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/player/game_data_section.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/player/spell_sets.h"
#include "qor/things/spells.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace qor::server {

namespace {

using namespace object_flag;

constexpr std::uint32_t soloFlag = world_flag::Solo, questFlag = world_flag::Quest, arenaFlag = world_flag::Arena;
constexpr std::size_t keptWalls = 15;

void send(World& w, const ServerObject& player, std::vector<std::uint8_t> bytes) {
    w.queueMessage(std::move(bytes), 1, player.id);
}

// Takes out of the outgoing queue, from `from` on, the inform strings the
// apply raised for this player (award errors); its other reports stay.
void dropInformStrings(World& w, const ServerObject& player, std::size_t from) {
    auto& queue = w.clientMessages;
    from = std::min(from, queue.size());
    queue.erase(std::remove_if(queue.begin() + static_cast<std::ptrdiff_t>(from), queue.end(),
                               [&](const OutgoingMessage& m) {
                                   return m.target == player.id && m.bytes.size() >= 2 && m.bytes[0] == 0xA9 &&
                                          m.bytes[1] == 0x0F;
                               }),
                queue.end());
}

void discardLastingSpells(World& w, const ServerObject* onlyOf) {
    auto& records = w.lastingSpells.records;
    records.remove_if([&](const DurationSpell& d) { return !onlyOf || d.casterId == onlyOf->id; });
}

struct Remembered {
    std::uint16_t health = 0;
    std::uint16_t mana = 0;
};

void applyAttrib(Fight& fight, ServerObject& player, const qor::player::Attrib& a) {
    World& w = fight.world;
    PlayerData& pd = *player.playerData;
    pd.playerName = a.name;
    pd.rawName.fill(0);
    std::copy_n(a.name.begin(), std::min(a.name.size(), pd.rawName.size()), pd.rawName.begin());
    pd.speedStat = static_cast<std::int32_t>(a.attributes[0]);
    pd.strength = a.attributes[1];
    pd.carriedValues = {a.attributes[2], a.attributes[3]};
    pd.characterClass = a.characterClass;
    pd.attribByte1 = a.extraByte1;
    pd.attribColours = a.colours;
    if (a.version >= 2)
        std::copy(a.clothes.begin(), a.clothes.end(), pd.colours.begin());
    pd.attribByte2 = a.extraByte2;
    pd.extraLives = static_cast<std::int32_t>(a.extraLives);
    // The client that brings a character is brought up to date afresh.
    pd.join = JoinState{};
    pd.join.value = w.joinValue;
    pd.join.mask = 63;
    if (a.version >= 4) {
        pd.gauntletValue = a.extraValue;
        send(w, player,
             {0xF0, 0x1D, static_cast<std::uint8_t>(a.extraValue), static_cast<std::uint8_t>(a.extraValue >> 8)});
    }
}

void applyStatus(Fight& fight, ServerObject& player, const qor::player::Status& s, Remembered& remembered) {
    World& w = fight.world;
    if (!s.body)
        return;
    const qor::player::StatusBody& b = *s.body;
    PlayerData& pd = *player.playerData;
    player.maxHealth = player.health = b.maxHealth;
    pd.maxMana = pd.mana = b.maxMana;
    remembered = {b.health, b.mana};
    w.setPoison(player, b.poison);
    player.poisonTicks = b.statusByte;
    player.poisonTimer = b.statusWord;
    player.experience = b.experience;
    const auto xp = static_cast<std::uint32_t>(qor::floatToInt32(static_cast<double>(b.experience)));
    send(w, player,
         {0x6E, static_cast<std::uint8_t>(xp), static_cast<std::uint8_t>(xp >> 8), static_cast<std::uint8_t>(xp >> 16),
          static_cast<std::uint8_t>(xp >> 24)});
    if (s.version >= 2)
        player.facing = b.lateWord;
    player.resendMask = -1;
}

void applySpellbook(Fight& fight, ServerObject& player, const qor::player::Spellbook& book) {
    World& w = fight.world;
    if (!book.entries)
        return;
    const bool warrior = player.playerData->characterClass == 0;
    for (const auto& e : *book.entries) {
        const std::uint32_t level = book.version < 2 ? 3u : e.level;
        if (book.version == 3 && warrior) {
            std::uint32_t ability = 0;
            for (std::int32_t n = 1; n <= 5; ++n)
                if (qor::player::abilityName(n) == e.name)
                    ability = static_cast<std::uint32_t>(n);
            w.giveAbility(player, ability, false);
            continue;
        }
        const std::uint32_t spell = qor::things::spellId(e.name).value_or(0);
        // Restored at its stored level, untold.
        w.seams->player->grantSpell(w, player, spell, 0, false, level);
    }
}

void applyCooldowns(Fight& fight, ServerObject& player, const qor::player::Cooldowns& c) {
    World& w = fight.world;
    if (c.berserkActive == 1)
        w.pendingAbility = 1;
    if (c.treadLightlyActive == 1 && fight.things) {
        w.seams->ability->startAbility(fight, player, 4);
        for (RunningAbility& r : w.runningAbilities)
            if (r.playerId == player.id && r.ability == 4)
                r.endFrame = static_cast<std::uint32_t>(c.treadLightlyFrames) + static_cast<std::uint32_t>(fight.frame);
    }
    const std::size_t first = c.berserkActive == 1 ? 1 : 0;
    for (std::size_t i = 0; i < c.cooldowns.size() && first + i < 5; ++i) {
        const std::int32_t value = c.cooldowns[i];
        player.playerData->abilityCooldowns[first + i] = value;
        if (value != 0)
            send(w, player, {0xCE, static_cast<std::uint8_t>(first + i + 1), 0});
    }
}

void applyEnchantments(Fight& fight, ServerObject& player, const qor::player::Enchantment& e, bool keep) {
    World& w = fight.world;
    // In a solo game a character kept in play loses only his own lasting
    // spells, unended; a character coming in anew first lets the world's
    // lasting spells run their frame once, then every one goes unended.
    if (w.flags & soloFlag) {
        if (!keep)
            w.seams->lasting->lastingPass(fight);
        discardLastingSpells(w, keep ? &player : nullptr);
    }
    if (e.entries)
        for (const auto& entry : *e.entries) {
            const std::uint32_t n = enchantmentIndex(entry.name);
            if (n == noEnchantment)
                continue;
            const std::uint8_t power = e.version > 1 ? entry.power : std::uint8_t{2};
            const std::uint16_t frames = entry.framesLeft != 0 ? entry.framesLeft : std::uint16_t{30};
            // An enchantment a spell gives comes back by casting that spell,
            // so that what the spell keeps (a shield's strength) runs again.
            if (const std::uint32_t spell = enchantmentSpell(n); spell != 0)
                w.seams->spell->castSpell(fight, spell, player, &player, power, player.x, player.y);
            if (player.enchantments & (1u << n))
                player.enchantFrames[n] = frames;
            else
                w.enchant(player, n, frames, power);
            if (n == enchant::SHIELD && e.version > 2)
                w.seams->lasting->setLastingShield(w, player.id, entry.shieldValue);
        }
    if (player.playerData->characterClass == 0 && e.cooldowns)
        applyCooldowns(fight, player, *e.cooldowns);
}

void applyFieldGuide(Fight& fight, ServerObject& player, const qor::player::FieldGuide& g) {
    if (!g.names)
        return;
    for (const std::string& name : *g.names) {
        std::int32_t entry = 0;
        for (std::size_t i = 0; i < qor::things::guideNames.size(); ++i)
            if (qor::things::guideNames[i] == name)
                entry = static_cast<std::int32_t>(i + 1);
        fight.world.awardGuide(player, entry, false);
    }
}

void applyJournal(Fight& fight, ServerObject& player, const qor::player::Journal& j) {
    if (!j.entries)
        return;
    fight.world.journalRemove(player, 0xFFFF);
    for (const auto& entry : *j.entries)
        fight.world.journalAdd(player, entry.name, entry.kind);
}

void applyGameData(Fight& fight, ServerObject& player, const qor::player::GameData& g) {
    World& w = fight.world;
    auto& field = player.playerData->fileMapName;
    field.fill(0);
    const std::size_t n = g.mapNameBytes.size() / 2;
    std::copy_n(g.mapNameBytes.begin(), std::min<std::size_t>(g.mapNameBytes.size(), field.size()), field.begin());
    if (n <= 31)
        field[n] = 0;
    if (g.version >= 2) {
        w.gameVariables.clear();
        for (const auto& v : g.questVariables)
            if (v.kind < 2)
                w.setVariable(v.name, v.kind, v.value);
    }
    if (g.version >= 3 && !g.magicWalls.empty()) {
        // The walls come back under the player's own Wall spell, begun here
        // and raised by the map's start.
        if (fight.things) {
            const PlayerData& pd = *player.playerData;
            Spells::startLasting(fight, spellWall, &player, &player, &player, &player,
                                 static_cast<float>(qor::floatToInt32(pd.cursorX)),
                                 static_cast<float>(qor::floatToInt32(pd.cursorY)), 3, 0, true);
        }
        w.pendingWalls.clear();
        for (const auto& m : g.magicWalls) {
            if (w.pendingWalls.size() >= keptWalls)
                break;
            PendingWall p;
            p.covered = m.value;
            p.cellX = m.bytes[0];
            p.cellY = m.bytes[1];
            p.oldMaterial = m.bytes[2];
            p.oldFacing = m.bytes[3];
            p.oldVariation = m.bytes[4];
            p.material = m.bytes[5];
            p.variation = m.bytes[6];
            p.facing = m.bytes[7];
            p.health = m.bytes[8];
            w.pendingWalls.push_back(p);
        }
    }
    w.chapter = g.version >= 4 ? g.lastByte : std::uint8_t{0};
}

// Applies one section read and checked before; the Inventory may still be
// refused by the world.
void applySection(Fight& fight, ServerObject& player, const qor::player::PlayerFile::Section& s, bool keep,
                  Remembered& remembered) {
    const std::uint8_t* d = s.data.data();
    const std::size_t n = s.data.size();
    switch (s.id) {
        case 2:
            applyAttrib(fight, player, qor::player::readAttrib(d, n));
            break;
        case 3:
            applyStatus(fight, player, qor::player::readStatus(d, n), remembered);
            break;
        case 4:
            applyInventory(fight, player, qor::player::readInventory(d, n, *fight.things));
            break;
        case 5:
            applySpellbook(fight, player, qor::player::readSpellbook(d, n));
            break;
        case 6:
            applyEnchantments(fight, player, qor::player::readEnchantment(d, n, player.playerData->characterClass != 0),
                              keep);
            break;
        case 8:
            applyFieldGuide(fight, player, qor::player::readFieldGuide(d, n));
            break;
        case 9:
            applyJournal(fight, player, qor::player::readJournal(d, n));
            break;
        case 10:
            if (!(fight.world.flags & arenaFlag))
                applyGameData(fight, player, qor::player::readGameData(d, n));
            break;
        default:
            break;
    }
}

} // namespace

void setLevelFromExperience(World& world, ServerObject& player) {
    if (!player.playerData)
        return;
    int level = 10;
    if (!(world.flags & arenaFlag))
        for (int i = 0; i <= 10; ++i)
            if (world.gameNumber("XPTable", static_cast<std::uint64_t>(i)) > player.experience) {
                level = i - 1;
                break;
            }
    player.playerData->level = static_cast<std::int8_t>(level);
    world.refreshPlayerNumbers(player, false);
}

bool applyPlayerFile(Fight& fight, ServerObject& player, const qor::player::PlayerFile& file, std::uint8_t* kindRefused,
                     bool keep, bool noGameData, std::string* why) {
    World& w = fight.world;
    if (kindRefused)
        *kindRefused = 0;
    auto tell = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
    };
    if (!player.playerData || !fight.things) {
        tell("the host has no player or no game data to apply it to");
        return false;
    }
    // What the file alone decides comes first: such a refusal leaves the
    // player exactly as he was.
    const FileRefusal refusal = checkPlayerFile(file, w, *fight.things);
    if (refusal.refused) {
        if (kindRefused && refusal.wrongKind)
            *kindRefused = 1;
        tell(refusal.reason);
        return false;
    }
    PlayerData& pd = *player.playerData;
    if (keep && (w.flags & soloFlag))
        resetKnowledge(fight, player, true);
    else if (!keep && w.playerProtection)
        // Switching god mode off resets every player's spells and guide: a
        // world without it has nothing to switch, and the others keep theirs.
        setGodMode(fight, false);
    Remembered remembered{player.health, pd.mana};
    resetKnowledge(fight, player, !noGameData);
    pd.level = 1;
    w.seams->ability->cancelAbilities(w, player);
    w.refreshPlayerNumbers(player, false);
    pd.mana = pd.maxMana;
    player.health = player.maxHealth;
    player.flags &= ~(ALLOW_OVERLAP | SHORT | AIRBORNE | DEAD | IN_HOLE | ON_OBJECT);
    player.poisonTicks = 0;
    w.setPlayerAction(player, 13, static_cast<std::uint32_t>(fight.frame));
    w.seams->combat->clearEnchantments(w, player);
    w.seams->lasting->stopLastingSpells(fight, player, 0);
    w.seams->combat->curePoison(w, player);
    pd.reportedHealth = pd.reportedMana = -1;
    // The character starts unplaced: the polygon he stands in is taken
    // quietly at his next move, without the exit and entry handlers of the
    // region he was in before the file.
    pd.region = 0xDEADFACE;
    // Every client hears the unit's state afresh.
    player.resendMask = -1;
    const std::size_t queued = w.clientMessages.size();
    // Marked before the items are rebuilt from the file, so that they keep
    // the wear it recorded.
    const std::uint8_t wasFromFile = pd.fromCharacterFile;
    pd.fromCharacterFile = 1;
    bool refused = false;
    try {
        for (const auto& section : file.sections)
            applySection(fight, player, section, keep, remembered);
    } catch (const ApplyRefused&) {
        refused = true;
        tell("the game would not take an item it carries");
    } catch (const std::exception& e) {
        refused = true;
        tell(std::string("it could not be applied (") + e.what() + ")");
    }
    if (refused) {
        pd.fromCharacterFile = wasFromFile;
        // The world would not take an item: nothing carried is kept.
        const Items items = Items::of(fight);
        for (std::uint32_t id : std::vector<std::uint32_t>(player.inventory))
            if (ServerObject* o = w.objectById(id)) {
                items.takeOutOfInventory(player, *o);
                o->flags |= DESTROYED;
                w.deleteObject(*o);
            }
        dropInformStrings(w, player, queued);
        return false;
    }
    setLevelFromExperience(w, player);
    // The remembered health and mana, never above the new maxima; in god
    // mode the player keeps both whole.
    if (!w.playerProtection) {
        player.health = std::min(remembered.health, player.maxHealth);
        pd.mana = std::min(remembered.mana, pd.maxMana);
    }
    pd.lastHealth = player.health;
    pd.reportedHealth = pd.reportedMana = -1;
    dropInformStrings(w, player, queued);
    return true;
}

bool applyPlainFile(Fight& fight, ServerObject& player, const std::uint8_t* data, std::size_t size,
                    std::uint8_t* kindRefused, bool keep, std::string* why) {
    if (kindRefused)
        *kindRefused = 0;
    std::vector<std::uint8_t> copy(data, data + size);
    copy.resize((copy.size() + 7) / 8 * 8, 0);
    std::optional<qor::player::PlayerFile> file = splitPlayerSections(copy.data(), copy.size());
    if (!file) {
        if (why)
            *why = "a section's length runs past the file's end (the file is cut short)";
        return false;
    }
    const bool noGameData = keep ? file->stripCarriedSections() : false;
    return applyPlayerFile(fight, player, *file, kindRefused, keep, noGameData, why);
}

bool applyEncipheredFile(Fight& fight, ServerObject& player, const std::uint8_t* data, std::size_t size,
                         std::uint8_t* kindRefused, bool keep, const StockKeys& keys) {
    if (kindRefused)
        *kindRefused = 0;
    if (size == 0 || size % 8 != 0)
        return false;
    std::vector<std::uint8_t> copy(data, data + size);
    try {
        qor::player::decipherPlayerBytes(copy, keys);
    } catch (const std::exception&) {
        return false;
    }
    std::optional<qor::player::PlayerFile> file = splitPlayerSections(copy.data(), copy.size());
    if (!file)
        return false;
    const bool noGameData = keep ? file->stripCarriedSections() : false;
    return applyPlayerFile(fight, player, *file, kindRefused, keep, noGameData);
}

} // namespace qor::server
