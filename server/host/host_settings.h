#pragma once

// The records the server options window reads from and hands to the game
// host: what a game is, the window's state and partial edits of it, the host
// switches, who may join, the teams page and the lobby's listing summary.
// Plain values; the operations on them are members of GameHost.

#include "server/host/rules_files.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

// What a game is. modeFlags 0 keeps the current mode; an empty mapName the
// current map; teamCount is filled when read and ignored when applied.
struct ServerSettings {
    std::string gameName;
    std::uint32_t modeFlags = 0;
    std::string mapName;
    std::int32_t lessonLimit = 0;
    std::int32_t timeLimit = 0;
    std::int32_t teamCount = 0;
    std::optional<RuleSet> rules;
    bool teamPlay = false;
};

// The hosting player's settings window as it travels in the 58-byte block.
struct SettingsWindow {
    std::string gameName;
    std::uint16_t modeWord = 0;
    std::array<std::uint32_t, 5> spells{};
    std::uint32_t weapons = 0;
    std::uint32_t armor = 0;
    std::vector<std::string> mapRows; // the window's own; the host never reads it
    std::optional<std::uint16_t> lessonLimit;
    std::optional<std::int32_t> timeLimit;
    std::uint8_t flagByte = 0;
    std::optional<std::string> mapText; // tab-separated; its first field is the map
};

// A partial change of the window's block; only present fields apply.
struct SettingsEdit {
    std::optional<SettingsWindow> window;
    std::optional<std::string> gameName;
    std::optional<std::int32_t> lessonLimit;
    std::optional<std::int32_t> timeLimit;
    std::optional<std::uint16_t> mode;
    std::optional<std::string> mapName;
    std::optional<RuleSet> rules;
    bool markChanged = false;
};

struct HostSwitches {
    std::uint8_t newElimination = 0;
    std::uint8_t sendMotd = 0;
    std::uint8_t mapCycle = 0;
    std::uint8_t itemRespawn = 0;
    std::uint8_t camperAlarm = 0;
    std::uint8_t respawnSwitch = 0;
    std::uint8_t lastingSpellSwitch = 0;
    std::int32_t lagCompensation = 0;
    std::int32_t lagValue = 0;
    std::uint8_t resendLag = 0;
    std::uint8_t internetRules = 0;
    std::int32_t updateRate = 30;
    std::uint8_t mapVotes = 0;
    bool operator==(const HostSwitches&) const = default;
};

// What the local host lists of the game in the online lobby: read from the
// host, nothing changed. The texts, the flag, the 20 bytes and the last
// value belong to the listing; the host always gives them as here.
struct ListingSummary {
    std::string name; // at most its first 15 bytes
    std::string map;  // the map's file name without folder and extension
    std::uint32_t reserved = 0;
    std::uint16_t port = 18590; // the listing puts the real one in
    std::uint32_t players = 0;
    std::uint32_t maxPlayers = 0;
    std::uint16_t modes = 0;
    std::uint8_t access = 0; // 1 listed players only, 2 password, 0 open
    std::uint8_t refusedClasses = 0;
    std::optional<std::int64_t> minPing, maxPing;
    std::int32_t questStage = 0;
    std::string textA, textB;
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 20> filler = filledBytes();
    std::int32_t last = -1;
    bool operator==(const ListingSummary&) const = default;

private:
    static constexpr std::array<std::uint8_t, 20> filledBytes() {
        std::array<std::uint8_t, 20> bytes{};
        bytes.fill(0xFF);
        return bytes;
    }
};

// Who may join and who may administer. The host keeps the first 9 bytes of
// the password and the low three bits of refusedClasses.
struct AccessSettings {
    std::uint8_t allowListOnly = 0;
    std::uint8_t passwordRequired = 0;
    std::string password;
    std::int32_t playerLimit = 0;
    std::optional<std::int32_t> minPing, maxPing;
    std::uint8_t listedFlag = 0;
    std::uint8_t refusedClasses = 0;
    std::string sysopPassword;
    std::vector<std::string> allowList;
    bool operator==(const AccessSettings&) const = default;
};

// One row of the ban list as the window shows it.
struct BanEntry {
    std::string name;
    bool timed = false;
    bool operator==(const BanEntry&) const = default;
};

struct TeamsView {
    struct TeamRow {
        std::uint8_t id = 0;
        std::string name;
        std::uint8_t colour = 0;
    };
    struct PlayerRow {
        std::string name;
        std::uint32_t objectId = 0;
        std::uint8_t team = 0;
    };
    std::uint8_t teamPlay = 0;
    std::uint8_t autoAssign = 0;
    std::uint8_t teamDamage = 0;
    std::uint8_t chatMap = 0;
    std::uint32_t lockedSwitches = 0;
    std::vector<TeamRow> teams;
    std::vector<PlayerRow> players;
};

// A lesson limit and a time limit in minutes.
struct ModeLimits {
    std::uint16_t lessons = 0;
    std::uint8_t minutes = 0;
    bool operator==(const ModeLimits&) const = default;
};

// The block's text: each UTF-16 unit of the text one byte, above 127 "?".
std::string asciiText(std::string_view utf8);
// The first `limit` bytes of UTF-8 text, never half a character.
std::string cutUtf8(std::string_view text, std::size_t limit);
// A sysop password as MSG_SYSOP_PW can carry it: 10 units, never half a pair.
std::u16string sysopPasswordUnits(std::u16string password);
// A window state into a 58-byte block.
void fillSettingsBlock(std::array<std::uint8_t, 58>& block, const SettingsWindow& window);

} // namespace qor::server
