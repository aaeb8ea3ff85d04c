#pragma once

// The kill feed: the latest kills at the top centre, one row each, for
// three seconds of game time (90 server frames).

#include <SDL3/SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qorsdl {

class Font;
struct Sprite;

struct KillEntry {
    std::uint16_t killer = 0;
    std::uint16_t assistant = 0;
    std::uint16_t victim = 0;
    std::uint16_t iconType = 0; // a thing type (kind 1) or a damage class (kind 2)
    std::uint8_t kind = 0;
    std::int32_t frame = 0;
};

inline constexpr std::int32_t kKillFeedFrames = 90;
inline constexpr std::size_t kMaxKills = 100;

// Appends a kill; the oldest goes when a 101st arrives.
void addKill(std::deque<KillEntry>& kills, const KillEntry& kill);

// Drops entries from the front while the first is at least 91 frames old.
void pruneKills(std::deque<KillEntry>& kills, std::int32_t now);
// Whether an entry is too old to be drawn.
bool killTooOld(const KillEntry& kill, std::int32_t now);
// How many 36-unit rows fit in the top quarter of the output.
int killFeedRows(int outputHeight, float scale);
// The three texts of a row; the assistant's gets "+" in front when both
// the killer's and the assistant's names are there.
struct KillRowTexts {
    std::string killer, assistant, victim;
};
KillRowTexts killRowTexts(const std::string& killer, const std::string& assistant, const std::string& victim);
// The spell whose icon stands for a damage class; empty for the default
// icon, "ability" for the first ability's.
std::string damageIconSpell(std::uint16_t damageClass);

// What a feed row needs of the game: names by player id (empty when
// unknown), the local player, and the icon of a kill (null: none).
struct KillFeedView {
    std::function<std::string(std::uint16_t)> name;
    std::uint16_t localPlayer = 0;
    std::function<Sprite*(const KillEntry&)> icon;
    // How far down the feed's first row starts: below a mode screen's own
    // lines at the top (0 without one).
    float top = 0;
};

// Where one row goes: its black band, the texts' top, and the left edge of
// each text and of the icon, from the measured widths of the texts and the
// icon's size (already scaled).
struct KillRowPlace {
    SDL_FRect band{};
    float textY = 0, killerX = 0, assistantX = 0, iconX = 0, iconY = 0, victimX = 0;
};
KillRowPlace killRowPlace(float killerW, float assistantW, float victimW, float iconW, float iconH, float lineHeight,
                          int width, float scale, float top, int row);
// The feed's text size at a HUD scale.
int killFeedTextSize(float scale);

// Prunes the list at the game frame `now`; then, while `shown`, draws the
// kills still young enough, oldest first, one 36-unit row each at the top
// centre of the output.
void drawKillFeed(SDL_Renderer* renderer, Font* font, std::deque<KillEntry>& kills, std::int32_t now, bool shown,
                  int width, int height, float scale, const KillFeedView& view);

} // namespace qorsdl
