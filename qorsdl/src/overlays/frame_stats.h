#pragma once

// The frame-rate line in the top right corner: frames a second and the mean
// frame time of the last whole second, and in a game how far behind the
// newest update the world is drawn and what the smoothing does beyond that.

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qorsdl {

class Font;
class Interpolator;

struct FrameStats {
    std::uint64_t windowStart = 0; // ms the current second began; 0 before the first frame
    std::int32_t frames = 0;
    float fps = 0;
    float frameMs = 0;
};

// Counts a frame at `now` ms and closes the window once more than 999 ms
// have passed since it began.
void countFrame(FrameStats& stats, std::uint64_t now);

// What the line says of a game's smoothing.
struct SmoothingFacts {
    bool networkSmoothing = false; // the world is drawn a delay behind the newest update
    bool viewDelay = false;        // only the view is delayed
    double delayMs = 0;
    std::int32_t ahead = 0; // frames the local prediction runs ahead; 0 when it does not run
    std::uint8_t othersMode = 0;
    double othersLead = 0;  // frames others are led forward in mode 2
    std::uint32_t late = 0; // updates that came after a newer one
};
SmoothingFacts smoothingFacts(const Interpolator& smoothing, std::uint32_t lateUpdates);

// The line's text, at most 111 characters; without a game the two numbers only.
std::string frameStatsText(const FrameStats& stats, const std::optional<SmoothingFacts>& game);
// Where the line goes, as the point its text's top right corner hugs: the
// output's top right corner, or, when a window stands in that corner (the
// host's settings), left of the window, or under it when the window leaves
// too little room at its left: the line covers none of its tabs.
SDL_FPoint frameStatsCorner(int width, int height, const std::optional<SDL_FRect>& cornerWindow);
// Draws the text hugging the output's top right corner, or `corner`, with
// its near-black shadow.
void drawFrameStatsLine(SDL_Renderer* renderer, Font& font, const std::string& text, int width, int height,
                        std::optional<SDL_FPoint> corner = std::nullopt);

} // namespace qorsdl
