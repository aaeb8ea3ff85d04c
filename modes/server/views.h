#pragma once

// Views (small structured messages a player's UI draws, or text lines for a
// player without one) and plain text lines from a mode's server script.

struct lua_State;

#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script {

// The text's pieces as text messages carry them: UTF-8 decoded, split at
// line feeds (empty lines give none), cut into pieces of at most 250 units
// at the last space where there is one, never inside a surrogate pair.
std::vector<std::u16string> textLines(std::string_view text);
// The first 250 units of the text (249 when a pair would be split).
std::u16string cutTextLine(std::u16string text);

int qorSay(lua_State* L);
int qorSayAll(lua_State* L);
int qorChoice(lua_State* L);
int qorTable(lua_State* L);
int qorTell(lua_State* L);
int qorTextToAll(lua_State* L);

} // namespace qor::modes::script
