#pragma once

// Text and speech to players: looked-up lines of the string table, packed as
// text messages on the world's outgoing queue.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

class World;

struct LookedUpText {
    std::u16string text;
    std::string speech; // speech file name, empty when none
};

// A text message with sender 0, position 0 and duration 0.
std::vector<std::uint8_t> packText16(std::u16string_view text, std::uint8_t flags);
// A key's line (one of its variants at random), or "MISSING:'key'".
LookedUpText lookupText(World& world, std::string_view key);
// The text with its first %S, %s, %d, %i (or %l and one of those) replaced,
// written into `out`.
void replaceFirstPlaceholderInto(std::u16string_view text, std::u16string_view argument, std::u16string& out);

} // namespace qor::server
