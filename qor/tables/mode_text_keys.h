#pragma once
// The text lines that the two built-in special modes (the Tide and the Vadov)
// take from their data module's `text` table: each line's key and the exact set
// of {field} placeholders its template must use. The modes' code and scripts rely
// on these keys and fields, so a data module is checked against them when it is
// read; a few lines are also kept in the mode's data record for the engine's own
// use (listed server names, map titles, a shopkeeper's script name, panel texts).

#include "qor/tables/value_tree.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::server {

struct TextLine {
    std::string_view key;             // matched byte for byte
    std::optional<std::uint8_t> slot; // kept text of the data record that receives a copy
    std::string_view fields;          // "player,difficulty,about"; empty for none
};

inline constexpr std::size_t kTideTextLineCount = 70;
inline constexpr std::size_t kDelveTextLineCount = 71;

extern const std::array<TextLine, kTideTextLineCount> kTideTextLines;
extern const std::array<TextLine, kDelveTextLineCount> kDelveTextLines;

// The Tide's kept texts, in slot order. Templates are kept as written,
// placeholders included: they are filled in only when used.
struct TideTexts {
    std::string listedLobby; // the server's listed name in the lobby
    std::string listedRun;   // ... and during a run ("{minutes}")
};

// The Vadov's kept texts, in slot order.
struct DelveTexts {
    std::string listedLobby;
    std::string listedLevel;
    std::string levelTitle;
    std::string shopkeeper;    // script name; its last part is the shop window's title
    std::string objSwiftShort; // short bonus-objective text for the client's panel
    std::string championIs;
    std::string championLate;
    std::string championTeam;
};

// Check a data module's `text` table against the mode's lines, in line order,
// and copy the kept lines into the record. The first fault throws
// std::runtime_error naming the value by its path:
//   "<text> has no <key>", "<line> is a number, not a string",
//   "<line> must name the fields a,b, each once" (or "no fields"),
//   "<extra line>: the Tide has no such line" (first extra key in byte order).
// On failure the record is left as it was.
void checkTideTexts(const qor::ValueTree& text, TideTexts& data);
void checkDelveTexts(const qor::ValueTree& text, DelveTexts& data);

} // namespace qor::server
