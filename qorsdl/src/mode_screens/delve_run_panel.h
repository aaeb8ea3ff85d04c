#pragma once

// The Delving screen's corner control: a toggle button in the lower right
// that opens the deepest delves between runs ("TOP") and the run's map
// during one ("MAP"), the bonus objective's line beside it during a run, and
// the records list. It reads the bound client's records and objective
// through pointers the screen keeps current, and remembers only whether it
// is open and when the objective last changed.

#include "qorsdl/src/mode_screens/delve_draw.h"

#include "modes/delve/messages/delve_messages.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class Font;
struct Sprite;

namespace delveui {

// The bonus line's text and colour, or none for no bonus. A countdown runs
// from the stamp: a clock before it counts as no time passed, and a time
// out shows 0:00.
struct BonusLine {
    std::string text;
    Rgba colour;
};
std::optional<BonusLine> bonusLine(const qor::server::delvemap::Objective& bonus, std::uint64_t stampMs,
                                   std::uint64_t nowMs);

// A class byte's name (bit 7 ignored).
std::string_view className(std::uint8_t playerClass);
std::string recordHeadline(std::size_t index, const qor::server::delvemap::RecordRow& row);
std::string partyText(const qor::server::delvemap::RecordRow& row);
// The records list's rectangle for that many records (at most 10 count).
SDL_FRect recordsRect(int w, int h, float s, float lineHeight, std::size_t records);

} // namespace delveui

class DelveMapPanel {
public:
    Font* font = nullptr;
    std::function<Sprite*(std::string_view)> imageByName;
    const std::vector<qor::server::delvemap::RecordRow>* records = nullptr;
    const qor::server::delvemap::Objective* bonus = nullptr;
    std::uint32_t seenBonusGeneration = 0;
    std::uint64_t bonusStamp = 0;
    bool seenEngaged = false;
    bool open = false;
    // The site of the full leaderboard for the list's footer; empty leaves
    // the footer out.
    std::string leaderboardSite;

    void draw(SDL_Renderer* renderer, const qor::server::delvemap::RunMap* map, int w, int h, float s, float mouseX,
              float mouseY, std::uint64_t nowMs);
    bool handleEvent(const SDL_Event& event, const qor::server::delvemap::RunMap* map, int w, int h, float s);
    // A new generation restarts the countdown from now.
    void lookAtBonus(std::uint32_t generation, std::uint64_t nowMs);
    // A run starting or ending closes the panel, and so does a list that
    // has nothing left to show.
    void lookAtEngaged(bool engaged);

private:
    bool hasRecords() const { return records && !records->empty(); }
    void drawToggle(SDL_Renderer* renderer, std::string_view label, int w, int h, float s, float mouseX, float mouseY);
    void drawBonus(int w, int h, float s, std::uint64_t nowMs);
    void drawRecords(SDL_Renderer* renderer, int w, int h, float s);
};

} // namespace qorsdl
