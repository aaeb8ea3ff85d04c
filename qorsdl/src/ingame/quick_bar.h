#pragma once

#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/named_images.h"
#include "qorsdl/src/ingame/spell_bar.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
class GameData;
struct ImageRef;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}
namespace qor::client {
class World;
}

namespace qorsdl {

class ThingArt;
class SpriteCache;
class Font;

enum class HudElement : int {
    SpellSlot = 0,
    SlotTarget,
    PrevSpellSet,
    NextSpellSet,
    AllSpellSets,
    TrapSlot,
    PrevTrapSet,
    NextTrapSet,
    TrapTray,
    TrapButton,
    Tubes,
    PotionSlot,
    SpellbookButton,
    TeamFlag,
    Background,
};

struct HudHit {
    int code = 0;
    int sub = 0;
    int set = 0;
    bool operator==(const HudHit&) const = default;
};

struct SlotPosition {
    float left = 0, top = 0;
};

// The HUD: quick bar, trap part, tubes, potions and flags, with its hit test.
class QuickBar {
public:
    struct Bubble {
        std::int32_t x = 0, y = 0, speed = 0, size = 0;
        std::uint8_t alive = 0, r = 0, g = 0, b = 0, a = 0;
    };

    QuickBar(const qor::things::ThingDb& things, ThingArt& art);

    const qor::things::ImageRecord* findImage(std::string_view name) const { return images_.find(name); }

    std::optional<HudHit> hitTest(const qor::client::World& world, std::uint16_t myId, const BookView& view, int w,
                                  int h, float mx, float my) const;
    std::optional<std::pair<int, int>> slotAt(const BookView& view, int w, int h, float mx, float my) const;
    std::optional<int> trapSlotAt(const BookView& view, int w, int h, float mx, float my) const;
    int trapCost(std::uint32_t spellId) const;

    void draw(SDL_Renderer* renderer, Font* font, SpriteCache& sprites, const qor::client::World& world,
              std::uint16_t myId, const BookView& view, int w, int h, int frame);
    void drawImage(std::string_view name, float x, float y);
    void drawDragIcon(SDL_Renderer* renderer, SpriteCache& sprites, std::uint32_t value, bool isAbility, int w,
                      float mx, float my, int h);

    std::string text(std::string_view key, std::string_view file) const;
    std::string tooltip(const qor::client::World& world, std::uint16_t myId, const BookView& view, int w, float mx,
                        float my, int h) const;

    // The ability cooldown overlay's height for a slot value, 0 for none.
    int cooldownHeight(const qor::client::World& world, std::uint32_t abilityId, bool flashing, int frame) const;

    std::array<std::array<Bubble, 64>, 2> bubbles{};
    std::int32_t lastFrame = 0;
    std::uint32_t random = 12345;
    std::uint16_t lastMaxHealth = 0;
    std::int32_t flashSteps = 0;
    std::int32_t flashCounter = 0;
    std::uint8_t showMeters = 0;
    std::set<std::uint32_t> limitedSpells;
    const qor::things::GameData* gameData = nullptr;
    std::int32_t gameFlags = 0;
    const qor::strings::StringTable* strings = nullptr;

private:
    struct DrawContext;
    void drawSpellRow(DrawContext& c, int set, bool active);
    void drawNuggets(DrawContext& c, int set, bool active);
    void drawTrapSlots(DrawContext& c);
    void drawTube(DrawContext& c, int tube, int value, int max, float left);
    void drawMeter(DrawContext& c, float x, int value, int max, std::array<std::uint8_t, 4> fill,
                   std::array<std::uint8_t, 3> outline);
    std::string valueName(std::uint32_t value, bool warriorBar) const;

    const qor::things::ThingDb& things_;
    ThingArt& art_;
    NamedImages images_;
    // Set for the length of one draw.
    SDL_Renderer* renderer_ = nullptr;
    SpriteCache* sprites_ = nullptr;
    float scale_ = 1;
};

bool overQuickBar(int w, int h, float mx, float my);
SlotPosition spellSlotPosition(int w, int h, int set, int slot, bool allSets, int currentSet);
bool spellAllowed(const qor::client::World& world, std::uint32_t spellId);
int spellManaCost(const qor::things::ThingDb& things, std::uint32_t spellId);
std::optional<qor::things::ImageRef> iconImage(const qor::things::ThingDb& things, std::uint32_t value, bool isAbility,
                                               bool lit);

// What the HUD works out of the local player for one draw or hit test.
struct HudPlayer {
    bool warriorBar = true;
    int playerClass = 0;
    bool poisoned = false;
    bool cannotCast = true;
    int team = 0;
    bool hasRecord = false;
};
HudPlayer hudPlayer(const qor::client::World& world, std::uint16_t myId, const BookView& view);

} // namespace qorsdl
