#pragma once

// The three newest system and chat messages, centred low over the game view
// for five seconds each.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <string>

namespace qorsdl {

class Font;

class ChatLines {
public:
    // Game frames a line lasts (five seconds at 30 a second).
    static constexpr std::int32_t kLifetime = 150;

    struct Line {
        std::string text; // UTF-8
        std::int32_t expiry = 0;
    };

    // An empty text is ignored; otherwise it replaces the oldest line.
    void add(std::string text, std::int32_t now);
    void clear();
    // While a window covers the lines (the message of the day a player meets
    // on arrival), their five seconds stand still: what was said then is
    // still there to read, for the time it had left (the whole five seconds
    // for a line that came while covered), once the window has gone.
    void setCovered(bool covered, std::int32_t now);
    // The living lines, newest lowest. width: the output's width; view: the
    // game view in output pixels; scale: the HUD scale.
    void draw(SDL_Renderer* renderer, Font* font, int width, const SDL_FRect& view, std::int32_t now,
              float scale) const;

    std::array<Line, 3> lines;
    std::int32_t newest = 0;
    bool covered = false;
    std::int32_t coveredAt = 0; // the frame the cover came
};

} // namespace qorsdl
