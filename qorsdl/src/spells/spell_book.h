#pragma once

// The spell book over the game screen: its spell tab (spells, abilities or
// both) and its guide tab (the creatures met), each a list of entries twenty
// to a page in two columns, with a page of its own for every entry. Pages
// turn with an animation, the book drags about the screen, an entry can be
// dragged onto the bars or clicked to use it, and what the player learns is
// shown and sparkles. Main thread only.

#include "qorsdl/src/fx/glow_overlay.h"
#include "qorsdl/src/ingame/named_images.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}
namespace qor::strings {
class StringTable;
}
namespace qor::client {
class World;
struct AwardEvent;
} // namespace qor::client

namespace qorsdl {

class SpriteCache;
class Font;

// What the book reads of the local player and the game for one call.
struct PlayerView {
    const qor::client::World* world = nullptr;
    int playerClass = 1; // 0 warrior, 1 wizard, 2 conjurer
    bool quest = false;
    // A network game that is not a quest, without the mode's trap switch:
    // every spell and creature counts as known.
    bool everythingKnown = false;
    std::uint32_t frameClock = 0; // 30 a second
    bool mixedBar = false;        // a mode gives warriors spells beside abilities
    bool trapsOff = false;        // the mode's trap switch
};

// Whether the player of `world` knows the spell (a level above 0) or holds
// the ability, as the book shows them; false without a world.
bool knownSpell(const qor::client::World* world, std::uint32_t id);
bool heldAbility(const qor::client::World* world, std::uint32_t ability);

// What a release in the book does with the entry it carried: drop it at a
// screen point, or use it.
struct BookActions {
    std::function<void(std::uint32_t entry, float x, float y)> drop;
    std::function<void(std::uint32_t entry)> invoke;
};

// What an announced award must know of the moment.
struct BookContext {
    bool windowHoldsInput = false;
    bool bookMoment = false; // the solo game's pause for an award
    bool cinematic = false;
    bool statusHolds = false; // the local player's status is absent or 1, 2 or 51
    bool solo = false;
    bool flightOn = false;
};

class SpellBook {
public:
    static constexpr std::uint32_t kSoundOpen = 786, kSoundClose = 787, kSoundPageTurn = 788, kSoundPickup = 793,
                                   kSoundNoCanDo = 925;
    static constexpr int kPerPage = 20;
    static constexpr float kWidth = 285, kHeight = 168;

    SpellBook(const qor::things::ThingDb& things, const qor::strings::StringTable* strings, SpriteCache* sprites,
              Font* font);

    // The glows of the book's bursts and of awards, drawn with the book.
    GlowOverlay sparkles;
    std::function<void(std::uint32_t sound)> playSound;
    std::function<void(const std::string& text)> showMessage;

    bool isOpen = false;
    bool listMode = true;
    int page = 0;
    int index = 0;
    bool guideTab = false;
    int turn = 0; // 0 none, 1 forward, 2 backward
    std::uint32_t turnStart = 0;
    bool anchored = false;
    std::int64_t lastAnnounce = 0;
    std::array<float, 2> position{};
    bool positionSet = false;
    std::array<float, 2> lastMouse{};
    bool pressed = false;
    int screenHeight = 600;
    // Spell ids, ability numbers (bit 16 in a mixed bar) or guide entries.
    std::vector<std::uint32_t> entries;
    int pressIndex = 0;
    bool pressFromList = false;
    std::array<float, 2> pressPoint{};
    bool pressFromIcon = false;
    std::uint32_t pressEntry = 0; // a creature as its summoning spell

    // The page area's top-left corner for a layout height, in layout units.
    std::array<float, 2> corner(int layoutHeight) const;
    // Whether the point (output pixels) lies on the open book.
    bool hitTest(int w, int h, float x, float y) const;
    // Where an entry page's icon sits: an award flies out from there.
    std::array<float, 2> iconCorner(int layoutHeight) const;

    bool rebuild(const PlayerView& view);
    void open(const PlayerView& view);
    void close(bool resetList);
    void toggle(const PlayerView& view);
    void openAt(int i, const PlayerView& view);
    bool press(int w, int h, const PlayerView& view, float x, float y);
    bool release(int w, int h, const PlayerView& view, const BookActions& actions, float x, float y);
    void drag(int w, int h, float x, float y);
    // Lets go of what the pointer holds (the book or an entry) without
    // dropping it anywhere.
    void letGo();
    // One award or loss of the client; the entry whose flight should start.
    std::optional<std::uint32_t> onBookEvent(const qor::client::AwardEvent& event, const PlayerView& view,
                                             const BookContext& context);
    // 600 glows around the page area: kind 0 a spell, 3 an ability, 2 a creature.
    void sparkle(std::uint32_t kind);
    void draw(SDL_Renderer* renderer, const PlayerView& view, int w, int h);

    // The pages' texts.
    std::string text(std::string_view key) const;
    std::string entryTitle(std::uint32_t number, bool isCreature, int classForSpell) const;
    std::string entryDescription(std::uint32_t number, bool isCreature, int classForSpell) const;
    bool canSummon(const PlayerView& view) const;
    std::string tooltip(const PlayerView& view, int w, int h, float x, float y) const;

    // How one line of the pages is laid out, in layout units; what draw
    // hands to the font (kept so the layout can be checked without one).
    struct Line {
        std::string text;
        float x = 0, y = 0;
        std::uint32_t colour = 0;
    };
    struct Picture {
        qor::things::ImageRef image;
        float x = 0, y = 0;
    };
    struct PageLayout {
        std::vector<Line> lines;
        std::vector<Picture> pictures;
    };
    // The contents of the open book when no page turns, at the corner;
    // measure gives a text's width in layout units and wrap its lines.
    PageLayout layoutPages(const PlayerView& view, float x0, float y0,
                           const std::function<float(std::string_view)>& measure,
                           const std::function<std::vector<std::string>(std::string_view, float)>& wrap) const;

private:
    void startTurn(int kind, const PlayerView& view);
    void showEntry(int i, const PlayerView& view);
    void openList(int listPage, int kind, const PlayerView& view);
    void closeNow(bool resetList);
    void play(std::uint32_t sound) const;
    // The title class of a spell-tab entry: 0 gives an ability's title.
    int titleClass(std::uint32_t entry, const PlayerView& view) const;
    bool isAbilityEntry(std::uint32_t entry, const PlayerView& view) const;
    void drawNamed(SDL_Renderer* renderer, std::string_view name, std::size_t frame, float x, float y,
                   float scale) const;
    // The frame of the running turn, or nullopt once it has ended.
    std::optional<std::size_t> turnFrame(std::uint32_t clock);

    const qor::things::ThingDb& things_;
    const qor::strings::StringTable* strings_;
    SpriteCache* sprites_;
    Font* font_;
    NamedImages images_;
};

} // namespace qorsdl
