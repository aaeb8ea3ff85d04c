#pragma once

// What players say, in bubbles over their heads: the words wrapped to a
// narrow column, an outline with cut corners and a tail down to the speaker,
// the speaker's name above in the team's colour. Bubbles stay on the screen
// and clear the HUD; a bubble that would cover an earlier one moves beside,
// above or below it.

#include "qorsdl/src/live/live_scene.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qor::client {
class World;
struct TextBubble;
} // namespace qor::client

namespace qorsdl {

class Font;
class Interpolator;

// The HUD's parts a bubble must keep clear of.
struct BubbleHud {
    bool hudShown = true;
    int inventoryMode = 0; // 1 opening and 2 open push bubbles further down
    bool panelInUse = false;
};

// The frame's measures: output pixels W x H, the HUD scale, the line height
// L of the bubbles' font and the camera's zoom.
struct BubbleFrame {
    float width = 0, height = 0;
    float scale = 1;
    float line = 0;
    float zoom = 1;
    BubbleHud hud;
    bool solo = false;
};

struct ChatBubble {
    std::uint16_t speaker = 0;
    std::uint32_t arrival = 0;
    std::vector<std::string> lines;
    SDL_FRect box{}; // the text's rectangle, pixels
    bool anchored = false;
    bool visible = false;
    std::string name; // empty: no name drawn
    Rgb nameColour{255, 255, 255};
};

// A bubble's own bound: so many are laid out and drawn a frame, the newest.
inline constexpr std::size_t kMaxBubbles = 64;

// Moves the box out of the HUD's areas, in their order; true when it stayed.
bool avoidHud(SDL_FRect& box, const BubbleFrame& frame);
// Places a new bubble of text width `textWidth` whose speaker stands at
// (x, y) on the screen: 64 world units above it, pushed on the screen and
// out of the HUD. In a solo game a speaker off the screen gets none.
void placeBubble(ChatBubble& bubble, float textWidth, float x, float y, const BubbleFrame& frame);
// Sorts by arrival and moves each bubble that meets an earlier one to the
// first free place around it that its screen region prefers.
void layOutBubbles(std::vector<ChatBubble>& bubbles, const BubbleFrame& frame);
// Draws the visible bubbles in order, later ones on top.
void drawBubbles(SDL_Renderer* renderer, Font& font, int size, const std::vector<ChatBubble>& bubbles,
                 const BubbleFrame& frame);

// Where the bubbles come from in a game.
struct BubbleSources {
    const qor::client::World* world = nullptr;
    const Interpolator* smoothing = nullptr;
    Camera camera;
    const std::set<std::uint16_t>* muted = nullptr;
    std::uint32_t now = 0; // the game frame drawn
    // The line as the player reads it (string-table keys, the team prefix).
    std::function<std::string(const qor::client::TextBubble&)> text;
};
// The bubbles of the lines still showing, newest kMaxBubbles visible ones,
// placed and laid out.
std::vector<ChatBubble> gatherBubbles(Font& font, int size, const BubbleSources& sources, const BubbleFrame& frame);
// Gathers, lays out and draws.
void drawChatBubbles(SDL_Renderer* renderer, Font& font, const BubbleSources& sources, const BubbleFrame& frame);
// The font size of bubbles at a zoom.
int bubbleFontSize(float zoom);

} // namespace qorsdl
