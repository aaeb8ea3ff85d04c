#pragma once

#include "qorsdl/src/ingame/named_images.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qor::things {
class ThingDb;
}
namespace qor::strings {
class StringTable;
}

namespace qorsdl {

class Font;
class SpriteCache;

// The mouse cursors, each also the name of a named image (scoped: the
// target kind shares its name with the cursor rule's record).
enum class CursorKind : int {
    CursorSelect = 0,
    CursorGrab,
    CursorPickup,
    CursorTrade,
    CursorTalk,
    CursorTarget,
    CursorIdentify,
    CursorIdentifyNo,
    CursorRepair,
    CursorCreateGame,
    CursorBusy,
    CursorBuy,
    CursorSell,
    CursorUse,
    CursorMove,
    CursorPickupFar,
    CursorCaution,
};
inline constexpr int kCursorKinds = 17;

struct CursorTint {
    std::uint8_t r = 255, g = 255, b = 255;
    bool on = false;
};

// The cursor set: images by name, the label words through the string table.
class Cursors {
public:
    Cursors(const qor::things::ThingDb& things, SpriteCache& sprites, Font* font,
            const qor::strings::StringTable* strings);

    // The record of a kind's name; null outside 0..16 or when missing.
    const qor::things::ImageRecord* find(int kind) const;
    std::string label(const char* word) const;
    // Draws the cursor with its point (the image's (64, 64)) at (x, y).
    void draw(SDL_Renderer* renderer, int kind, int frame, CursorTint tint, float x, float y, float scale);

private:
    SpriteCache& sprites_;
    Font* font_;
    const qor::strings::StringTable* strings_;
    NamedImages images_;
};

// The move cursor's frame 0..63: 32 walking directions, 32 running ones.
int moveCursorFrame(bool forceRun, float mouseX, float mouseY, float screenW, float screenH);
// The facing 0..255 from one point towards another (0 is +x, 64 is +y).
int facingDirection(std::optional<int> yOverride, float fromX, float fromY, float toX, float toY);

// What the cursor rule knows of the thing under the mouse.
struct CursorTarget {
    std::uint32_t classes = 0;
    std::uint32_t subclasses = 0;
    std::uint32_t state = 0;
    std::uint8_t usable = 0;
    std::uint8_t closedMimic = 0;
    std::int64_t distance2 = 0;
};

struct CursorFlags {
    std::uint8_t tradeOpen = 0;
    std::uint8_t dragging = 0;
    std::uint8_t mayTake = 0;
    std::uint8_t blocked = 0;
};

// 0 keeps the kind, 1 pickup, 2 pickup far, 3 caution, 4 talk, 5 trade, 6 use.
int cursorRule(const CursorTarget& target, const CursorFlags& flags);
// The classes that may take an item of these classes.
std::uint32_t itemClassMask(std::uint32_t classes, std::uint8_t subclass, std::uint32_t allowedClasses);
bool canTakeItem(std::uint8_t mask, int playerClass, bool isGlyph, bool soloOrQuest, bool override);

} // namespace qorsdl
