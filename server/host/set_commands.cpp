// The console's families that change the running game: set, unset and
// cheat. An unmatched subcommand, or one whose words do not fit, is silent.

#include "server/host/game_host.h"
#include "server/host/game_rules.h"

#include "server/saves/god_mode.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::size_t kGameNameBytes = 15;
constexpr std::uint32_t kWallSpell = 132;

int modeSlot(std::uint32_t flags) {
    return static_cast<int>(modeIndex(flags));
}

} // namespace

void GameHost::setCommand(const std::vector<std::string>& words, std::uint32_t /*issuer*/) {
    World& w = world();
    const std::size_t n = words.size();
    const bool quest = (w.flags & world_flag::Quest) != 0;
    if (commandWordIs(words, 1, "god")) {
        if (quest)
            return;
        Fight ctx = fight();
        setGodMode(ctx, true);
        reply("godset");
        return;
    }
    if (commandWordIs(words, 1, "sage")) {
        if (!quest)
            reply("sageset");
        return;
    }
    if (commandWordIs(words, 1, "sysop") && n == 3) {
        // Only the host itself changes who may become a sysop.
        if (!mayRequest(commandSource, HostRequest::HostOnly))
            return;
        // MSG_SYSOP_PW carries 10 units: a longer password could never match.
        options.sysopPassword = sysopPasswordUnits(qor::strings::toUtf16(words[2]));
        reply("sysoppasswordset");
        return;
    }
    if (commandWordIs(words, 1, "name") && n >= 3) {
        options.gameName = cutUtf8(joinCommandWords(words, 2), kGameNameBytes);
        listingChanged = true;
        reply("setgamename");
        return;
    }
    if (commandWordIs(words, 1, "players") && n == 3) {
        // Slots and the transport hold 32 players.
        const int limit = std::clamp(parseCommandNumber(words[2]), 1, 32);
        if (static_cast<std::uint32_t>(limit) != options.maxPlayers) {
            options.maxPlayers = static_cast<std::uint32_t>(limit);
            listingChanged = true;
            accessChanged();
        }
        reply("playersset", {std::to_string(limit)});
        return;
    }
    if (commandWordIs(words, 1, "lessons") && n == 3) {
        w.scoreLimits[modeSlot(w.flags)] = static_cast<std::uint16_t>(std::clamp(parseCommandNumber(words[2]), 0, 999));
        listingChanged = true;
        return;
    }
    if (commandWordIs(words, 1, "time") && n == 3) {
        w.timeLimits[modeSlot(w.flags)] = static_cast<std::uint8_t>(std::clamp(parseCommandNumber(words[2]), 0, 255));
        listingChanged = true;
        return;
    }
    if (commandWordIs(words, 1, "cycle") && n == 3 && onOffWord(words, 2) >= 0) {
        mapCycleOn = onOffWord(words, 2) == 1;
        reply(mapCycleOn ? "MapCycleOn" : "MapCycleOff");
        return;
    }
    // The host switch word: weapons 0x1, weapon respawn 0x2, monsters 0x4,
    // monster respawn 0x8, staffs 0x10.
    struct SwitchRow {
        const char* word;
        const char* second;
        std::uint32_t bit;
        const char* key;
    };
    static constexpr SwitchRow kSwitchRows[] = {
        {"weapons", nullptr, 0x1, "weapons"},
        {"staffs", nullptr, 0x10, "staffs"},
        {"monsters", nullptr, 0x4, "monsters"},
        {"monsters", "respawn", 0x8, "monsterrespawn"},
    };
    for (const SwitchRow& row : kSwitchRows) {
        const std::size_t at = row.second ? 3 : 2;
        if (n != at + 1 || !commandWordIs(words, 1, row.word) || (row.second && !commandWordIs(words, 2, row.second)))
            continue;
        const int on = onOffWord(words, at);
        if (on < 0)
            continue;
        setHostSwitch(row.bit, on == 1);
        reply(row.key);
        return;
    }
    if (commandWordIs(words, 1, "spell") && n == 4) {
        const int on = onOffWord(words, 3);
        if (on < 0)
            return;
        if (w.flags & world_flag::ChatMap) {
            reply("NotInChat");
            return;
        }
        std::uint32_t id = qor::things::spellId(words[2]).value_or(0);
        if (id == 0)
            for (const qor::things::SpellRecord& record : sim_.things.spells)
                if (qor::namesMatchIgnoringCase(qor::strings::toUtf8(lookupText(w, record.title).text), words[2]))
                    id = qor::things::spellId(record.name).value_or(0);
        if (id == 0 || id >= w.spellDisabled.size()) {
            reply("invalidspell");
            return;
        }
        if (on == 1) {
            if (((w.flags & world_flag::Flagball) && id == kWallSpell) || !w.spellDisabled[id])
                return;
            w.spellDisabled[id] = 0;
            listingChanged = true;
            reply("spellenabled");
        } else {
            if (w.spellDisabled[id])
                return;
            w.spellDisabled[id] = 1;
            listingChanged = true;
            reply("spelldisabled");
        }
        return;
    }
    if (n == 4 && commandWordIs(words, 1, "weapon") && commandWordIs(words, 2, "respawn") && onOffWord(words, 3) >= 0) {
        setHostSwitch(0x2, onOffWord(words, 3) == 1);
        reply("weaponsrespawn");
        return;
    }
    if (n == 4 &&
        (commandWordIs(words, 1, "weapon") || commandWordIs(words, 1, "armor") || commandWordIs(words, 1, "staff"))) {
        if (w.flags & world_flag::ChatMap) {
            reply("NotInChat");
            return;
        }
        const std::string kind = commandWordIs(words, 1, "weapon")  ? "weapon"
                                 : commandWordIs(words, 1, "armor") ? "armor"
                                                                    : "staff";
        const std::uint32_t classBit = kind == "weapon" ? 0x1000000u : kind == "armor" ? 0x2000000u : 0x1000u;
        const qor::things::ThingType* type = sim_.things.find(words[2]);
        const int on = onOffWord(words, 3);
        if (!type || !(type->classBits() & classBit) || on < 0) {
            reply("invalid" + kind);
            return;
        }
        const bool disabled = w.disabledItemTypes.count(words[2]) != 0;
        if ((on == 1) != disabled)
            return;
        listingChanged = true;
        if (on == 1) {
            w.disabledItemTypes.erase(words[2]);
            reply(kind + "Enabled");
            return;
        }
        w.disabledItemTypes.insert(words[2]);
        // The kind leaves the ground and every unheld object's inventory.
        std::vector<std::uint32_t> ids;
        for (const auto& [id, o] : w.objects)
            if (o.holderId == 0)
                ids.push_back(id);
        for (std::uint32_t id : ids) {
            ServerObject* o = w.objectById(id);
            if (!o)
                continue;
            const std::vector<std::uint32_t> carried = o->inventory;
            for (std::uint32_t c : carried)
                if (ServerObject* item = w.objectById(c);
                    item && !item->deleted && atomName(item->typeAtom) == words[2])
                    w.deleteObject(*item);
            if (!o->deleted && atomName(o->typeAtom) == words[2])
                w.deleteObject(*o);
        }
        reply(kind + "Disabled");
        return;
    }
    if (commandWordIs(words, 1, "spellpoints"))
        reply("notyetimplemented");
}

void GameHost::unsetCommand(const std::vector<std::string>& words, std::uint32_t /*issuer*/) {
    if (commandWordIs(words, 1, "god")) {
        Fight ctx = fight();
        setGodMode(ctx, false);
        reply("godunset");
    } else if (commandWordIs(words, 1, "sage")) {
        reply("sageunset");
    }
}

void GameHost::cheatCommand(const std::vector<std::string>& words, std::uint32_t issuer) {
    World& w = world();
    if (w.flags & world_flag::Arena)
        return;
    const std::size_t n = words.size();
    std::vector<ServerObject*> players;
    for (auto& [id, o] : w.objects)
        if (o.playerData && !o.deleted)
            players.push_back(&o);
    if (commandWordIs(words, 1, "ability")) {
        // Warriors' ability timers reset, their clients told, running abilities ended.
        for (ServerObject* p : players)
            if (p->playerData->characterClass == 0)
                w.seams->ability->cancelAbilities(w, *p);
    } else if (commandWordIs(words, 1, "health")) {
        for (ServerObject* p : players)
            p->health = p->maxHealth;
    } else if (commandWordIs(words, 1, "mana")) {
        for (ServerObject* p : players)
            p->playerData->mana =
                static_cast<std::uint16_t>(std::min<int>(p->playerData->mana + 2000, p->playerData->maxMana));
    } else if (commandWordIs(words, 1, "level") && n >= 3) {
        // The level byte takes the number's low 8 bits; the maxima and a
        // warrior's abilities follow the new level.
        const auto level = static_cast<std::int8_t>(static_cast<std::uint8_t>(parseCommandNumber(words[2]) & 0xFF));
        for (ServerObject* p : players) {
            p->playerData->level = level;
            w.refreshPlayerNumbers(*p, false);
        }
    } else if (commandWordIs(words, 1, "spells") && n >= 3) {
        const auto level = static_cast<std::uint8_t>(std::clamp(parseCommandNumber(words[2]), 1, 5));
        for (ServerObject* p : players)
            p->playerData->spellLevels.fill(level);
    } else if (commandWordIs(words, 1, "goto") && n >= 4) {
        ServerObject* unit = w.objectById(issuer);
        if (unit && issuer != 0)
            w.seams->map->teleport(w, *unit, static_cast<float>(parseCommandNumber(words[2])),
                                   static_cast<float>(parseCommandNumber(words[3])), w.frame);
    } else if (commandWordIs(words, 1, "goto") && n == 3) {
        if (const Waypoint* point = w.waypointByName(words[2]))
            for (ServerObject* p : players)
                w.seams->map->teleport(w, *p, point->x, point->y, w.frame);
    }
}

} // namespace qor::server
