#pragma once

// What a quest game keeps beside the world's stage: the map variant, the
// difficulty, the exit and warp bookkeeping of the running stage, the list
// of maps the quest moves through and the host's quest switches. The game
// host's quest rules fill and read it; the world carries it from map to map.

#include "qor/core/random.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

class World;
class ServerObject;

// One map a quest can move to; maps of one group count as played together.
struct QuestMapEntry {
    std::string name;
    std::int32_t group = 0;
    std::int32_t plays = 0;
    std::int32_t lastPlayed = 0;
};

struct QuestMapList {
    std::vector<QuestMapEntry> entries;
    std::int32_t clock = 1000;
    std::int32_t current = -1;

    void reset() {
        clock = 1000;
        for (QuestMapEntry& e : entries)
            e.plays = e.lastPlayed = 0;
    }

    // Names compare without ASCII case, each up to its first NUL.
    static bool sameName(std::string_view a, std::string_view b) {
        a = a.substr(0, a.find('\0'));
        b = b.substr(0, b.find('\0'));
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }

    void markPlayed(std::string_view name) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!sameName(entries[i].name, name))
                continue;
            current = static_cast<std::int32_t>(i);
            const std::int32_t group = entries[i].group;
            for (std::size_t j = 0; j < entries.size(); ++j)
                if (j == i || entries[j].group == group) {
                    ++entries[j].plays;
                    entries[j].lastPlayed = clock;
                }
            ++clock;
            return;
        }
    }

    // A map that was not played lately, outside the current map's group.
    std::optional<std::string> pick(std::minstd_rand& rng) const {
        if (entries.empty())
            return std::nullopt;
        if (entries.size() == 1)
            return entries[0].name;
        std::int32_t top = 0;
        bool equal = true;
        for (const QuestMapEntry& e : entries) {
            top = std::max(top, e.plays);
            equal = equal && e.plays == entries[0].plays;
        }
        if (top == 0)
            return entries[static_cast<std::size_t>(qor::uniformInt(rng, 0, static_cast<int>(entries.size()) - 1))]
                .name;
        if (equal)
            ++top;
        const bool hasCurrent = current >= 0 && static_cast<std::size_t>(current) < entries.size();
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QuestMapEntry& e = entries[i];
            if (e.plays >= top || static_cast<std::int32_t>(i) == current)
                continue;
            if (hasCurrent && e.group == entries[static_cast<std::size_t>(current)].group)
                continue;
            if (static_cast<std::int64_t>(clock) - e.lastPlayed <= 4)
                continue;
            candidates.push_back(i);
        }
        if (candidates.empty())
            return std::nullopt;
        return entries[candidates[static_cast<std::size_t>(
                           qor::uniformInt(rng, 0, static_cast<int>(candidates.size()) - 1))]]
            .name;
    }
};

// One entry of an ankh's takers: who took its life, and when.
struct AnkhTaker {
    std::u16string name;
    std::uint8_t characterClass = 0;
    std::string account;
    std::uint32_t frame = 0;
    bool used = false; // an emptied entry matches nobody
};

struct QuestState {
    // The stage start: the variant drawn, the difficulty and whether the
    // stage's bosses came.
    std::int32_t variant = 0;
    float difficulty = 0;
    std::uint8_t bossesOn = 0;
    // Exits and warps of the running stage.
    std::uint32_t lateJoinFrame = 0;
    std::uint32_t soulGateClock = 0;
    std::uint8_t warpPanelShown = 0;
    std::uint32_t lastWarpEntry = 0;
    std::uint8_t warped = 0;
    std::string nextMap;
    std::uint8_t countdownStarted = 0;
    std::array<std::uint32_t, 32> slotStamps{};
    // The maps the quest moves through; absent outside a quest.
    std::optional<QuestMapList> maps;
    // The class stat scales as they were before the quest set its own
    // (health, mana, strength, speed; by class).
    std::array<float, 12> savedStatScales{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The refusal notices of all the world's ankhs share one limiter.
    std::uint8_t ankhNoticeSent = 0;
    std::uint32_t ankhNoticeFrame = 0;
    // Each ankh's takers (64 at most, by ankh id), the next entry to write.
    struct AnkhTakers {
        std::uint32_t ankh = 0;
        std::array<AnkhTaker, 64> entries{};
        std::uint8_t next = 0;
    };
    std::vector<AnkhTakers> ankhs;
    // The host's switches: stage briefings, characters saved by their
    // players, a class forced on quest players, and the save of one
    // player's character (empty without one).
    std::uint8_t briefings = 1;
    std::uint8_t characterSaving = 0;
    std::uint8_t forceClass = 0;
    std::uint8_t forcedClass = 0;
    std::function<void(World&, ServerObject&)> savePlayer;
    // The spells a quest starts each class with, by class (warrior, wizard,
    // conjurer): the stock game's Fireball, and Charm and Lesser Heal,
    // unless a mode gives its own. The quest's start and an arriving
    // character's knowledge both grant these, so only what the player keeps
    // is ever announced.
    std::array<std::vector<std::int32_t>, 3> firstSpells{{{}, {27}, {9, 41}}};
    // A class's first spells; none for a class past the three.
    std::span<const std::int32_t> firstSpellsOf(std::uint8_t characterClass) const {
        if (characterClass >= firstSpells.size())
            return {};
        return firstSpells[characterClass];
    }
};

} // namespace qor::server
