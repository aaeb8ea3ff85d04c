#pragma once

// The texts of the host's event messages that the client composes itself:
// MSG_INFORM (an event code with one or two numbers) and MSG_GAUNTLET (a
// quest player's award, a key's notice). Every text is a string-table key
// looked up through the caller's sources, so each client shows them in its
// own language; the message's names and texts are only ever arguments of
// the table's formats, never formats themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

struct ServerTextSources {
    // The table's text for a key, or the key itself; required.
    std::function<std::string(const std::string&)> text;
    std::function<std::optional<std::string>(std::uint32_t)> playerName; // by network id
    std::function<std::optional<std::string>(std::uint32_t)> teamName;   // by team id
    std::function<std::string(std::uint32_t)> spellName;                 // empty: no such spell
    std::function<std::string(std::uint32_t)> creatureName;              // 1 to 40, else empty
    std::function<std::string(std::uint32_t)> abilityName;               // from 1, else empty
    std::uint32_t localPlayer = 0;
    bool showSigns = true;
};

// What a quest's game over took, for the game-over window: the game over
// itself begins a new account, and each spell or skill lost and each beast
// forgotten follows it by name, one message each.
struct GameOverPenalty {
    bool begins = false;
    std::vector<std::string> lost;      // spells and skills
    std::vector<std::string> forgotten; // beasts
    bool any() const { return begins || !lost.empty() || !forgotten.empty(); }
};

struct ServerText {
    std::vector<std::string> lines; // each a system message, in order
    std::int32_t sound = 0;         // a sound event id, 0 none
    bool dialog = false;
    std::string dialogTitle;
    std::string dialogText;
    GameOverPenalty penalty; // a quest game over's; its lines say the same
};

// Never throw for message content: short, unknown or unnamed messages give
// an empty result.
ServerText informText(const std::uint8_t* bytes, std::size_t length, const ServerTextSources& sources);
ServerText gauntletText(const std::uint8_t* bytes, std::size_t length, const ServerTextSources& sources);

// %S, %s and %d each take the next argument (nothing once they run out),
// %% gives one percent sign; any other percent sign is copied as it is.
std::string fillKeyText(std::string_view format, const std::vector<std::string>& arguments);
// "A", "A and B", "A, B and C", with the given last joint (" and ", " or ").
std::string nameList(const std::vector<std::string>& names, std::string_view lastJoint);
// The string-table key of a team colour's name (0 to 9; "team.c:NoTeam" else).
std::string teamColourKey(std::uint32_t team);

} // namespace qorsdl
