#pragma once
// Two answers the content tool gives beside every change of a documented key:
// who must install the pack for it to count (the scope), and whether the game
// reads the typed value as meant. Pure functions over the constant rows; they
// answer for any bytes and throw only when memory runs out.

#include "qorcontent/packs/field_docs.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace videotools::content {

// Who must have the pack for a change of a key to take effect.
enum class Scope : std::uint8_t {
    serverOnly = 0,
    clientVisible = 1,
    serverShownByClients = 2,
    structural = 3,
};

// "server", "client", "both"; "?" for none and any other value.
std::string_view readByName(ReadBy readBy) noexcept;

// client: clientVisible; both: serverShownByClients; anything else: serverOnly.
Scope scopeOfReadBy(ReadBy readBy) noexcept;

// structural when the row is, else the scope of its reader.
Scope scopeOf(const FieldDoc& row) noexcept;

// The scope's display name ("?" for an unknown value) and help ("" for one).
std::string_view scopeName(Scope scope) noexcept;
std::string_view scopeHelp(Scope scope) noexcept;

// The more demanding of two scopes (client-visible < server-only < server,
// shown by clients < structural). Ties and an invalid b keep a.
Scope widerScope(Scope a, Scope b) noexcept;

// Whether `text` (trimmed) is a number as the game's C-locale reader takes it,
// a trailing "f" after the number allowed; the number goes to `out`. Nothing
// left after trimming: false, `out` untouched. The process locale plays no part.
bool parseNumber(std::string_view text, double& out) noexcept;

// Empty when the game reads `text` as meant for the row's key, else one message
// saying what it does instead.
std::string checkFieldValue(const FieldDoc& row, std::string_view text);

} // namespace videotools::content
