#pragma once

// The banner a network game's end shows for ten seconds: its words, made
// from the game-over message in the player's language, and its drawing.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class Font;

struct Banner {
    std::string text; // "\r" or "\n" separate lines
    bool defeat = false;
    std::uint64_t start = 0; // SDL_GetTicks milliseconds
};

// What a game's end is told from: the last game-over message and the
// client's tables.
struct GameOverFacts {
    std::uint8_t result = 0;  // 'V', 'W', 'X' or 'Y'
    std::uint16_t winner = 0; // a team id, or a player id for 'X'
    bool timeLimit = false;
    std::uint32_t gameFlags = 0;
    std::uint16_t localPlayer = 0;
    struct Player {
        std::string name;
        std::uint16_t team = 0;
        bool female = false;
    };
    std::map<std::uint16_t, Player> players;
    std::map<std::uint16_t, std::string> teams;
};

inline constexpr std::uint64_t kBannerMs = 10000;

// The banner for the facts; none for another result code. `text` gives the
// string table's text of a name under "cdecode.c:" (empty when missing).
std::optional<Banner> gameOverBanner(const GameOverFacts& facts,
                                     const std::function<std::string(const std::string&)>& text, std::uint64_t now);
// The text with its first "%s" (without one, its first "%S") replaced.
std::string withName(std::string text, const std::string& name);
// The banner's lines as drawn: split at "\r" and "\n", wrapped to the
// column, empty lines at the end dropped.
std::vector<std::string> bannerLines(const std::string& text,
                                     const std::function<std::vector<std::string>(const std::string&)>& wrap);
// Draws the banner's words while it is younger than ten seconds and clears
// it after that; `picture` draws the victory or defeat picture at the
// banner's corner (in HUD units) when there is one.
void drawGameOverBanner(SDL_Renderer* renderer, Font* font, std::optional<Banner>& banner, int width, int height,
                        float scale, std::uint64_t now,
                        const std::function<void(bool defeat, float x0, float y0)>& picture = {});

} // namespace qorsdl
