#pragma once

// The way back after a death in a network game: while the local player lies
// dead (not watching, not in a solo game or a quest, where the host brings
// him back by itself), a line in the upper middle of the view names the keys
// that bring him back: the game takes its action input then (the one the
// Jump key sends while he is dead, the one the Action key sends).

#include <SDL3/SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class World;
}

namespace qorsdl {

class Font;

// The hint's text for the display names of the keys bound to Jump and to
// Action (empty names are left out); none while the player is alive, has
// no record, is watching, or the game is a solo one or a quest.
std::optional<std::string> deathHintText(const qor::client::World& world, const std::vector<std::string>& jumpKeys,
                                         const std::vector<std::string>& actionKeys);

// Draws the text centred across `width`, a quarter down the view, with a
// dark outline; the chat lines' size at the HUD scale.
void drawDeathHint(SDL_Renderer* renderer, Font& font, const std::string& text, int width, const SDL_FRect& view,
                   float scale);

} // namespace qorsdl
