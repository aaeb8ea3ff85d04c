#pragma once

#include "qorsdl/src/draw/colour_set.h"
#include "qorsdl/src/ingame/item_grid.h"
#include "qorsdl/src/ingame/named_images.h"
#include "qorsdl/src/ingame/quick_potions.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
class GameData;
struct ImageRef;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}
namespace qor::client {
class World;
struct InventoryItem;
} // namespace qor::client

namespace qorsdl {

class ThingArt;
struct TypeArt;
class SpriteCache;
class Font;
class ItemNames;

// The local player's inventory window of one live session: the item grid,
// the paper doll, the statistics, journal and identify pages, and the
// current-weapon corner of the HUD.
class Inventory {
public:
    // How the window acts on the game; each is called only when set.
    struct Actions {
        std::function<void(std::uint16_t)> use;
        std::function<void(std::uint16_t)> equip;
        std::function<void(std::uint16_t)> dequip;
        std::function<void(std::uint16_t, int, int)> drop;
        std::function<void(std::uint16_t)> setQuickWeapon;
        std::function<void(std::uint16_t)> swapWeapon;
        std::function<int(std::uint16_t)> weaponKind;
    };

    struct Drag {
        std::uint16_t id = 0;
        std::uint16_t type = 0;
        int slot = 0;
        std::uint8_t fromGrid = 0;
        float x = 0, y = 0;
        std::uint32_t time = 0;
    };

    struct SnapshotEntry {
        std::uint16_t type = 0, count = 0, limit = 31, stackable = 0;
    };

    struct Tooltip {
        std::uint16_t itemId = 0;
        bool hasItem = false;
        bool weaponArea = false;
        std::uint16_t weaponId = 0;
        bool hasWeapon = false;
        std::uint16_t quiverId = 0;
        bool hasQuiver = false;
        bool onHudButton = false;
        bool open = false;
        std::string text;
    };

    struct StatusIcon {
        std::uint32_t spellId = 0;
        std::uint8_t itemEffect = 0;
        bool found = false;
    };

    struct ClassMaxima {
        float health = 1, mana = 1, speed = 1, strength = 1;
    };

    using CountAction = std::function<void(int)>;

    int chargeCount = 3, chargeMax = 8;
    bool chargePreview = false;

    Inventory(const qor::things::ThingDb& things, ThingArt& art, const qor::things::ModifierDb& modifiers,
              const qor::strings::StringTable* strings, SpriteCache& sprites, Font* font);

    ItemGrid grid;
    QuickPotions potions;
    std::map<std::uint16_t, std::uint32_t> known;
    std::function<void()> clearQuickWeapon;
    int mode = 0; // 0 closed, 1 opening, 2 open, 3 closing
    int offset = -225;
    int scroll = 0;
    std::uint32_t lastTick = 0;
    std::function<void(int)> playSound;
    Drag drag;
    bool dragging = false;
    std::uint8_t shopClick = 0;
    std::function<void(std::uint16_t)> askPrice;
    std::function<bool()> hideFist;
    bool allClassMaxima = false;
    float topBar = 0;
    const qor::things::GameData* gameData = nullptr;
    int gameFlags = 0;
    ItemNames* names = nullptr;
    std::function<void(const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int max,
                       SDL_FPoint point, CountAction action)>
        askCount;
    bool mapLit = false;
    bool journalPage = false;
    bool statsPage = false;
    bool identifyMode = false;
    std::uint16_t identifyId = 0;
    bool identifyChosen = false;
    int gridScroll = 0;
    int journalScroll = 0;
    int journalHeight = 0;

    // Per frame.
    void update(const qor::client::World& world, std::uint32_t tick);
    void draw(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localId, float mouseX,
              float mouseY, int width, int height);

    // Opening and closing.
    void toggle();
    void cancelDrag();
    void returnDragged(const Drag& record, bool retry);

    // Services for other screens.
    std::array<SnapshotEntry, 80> snapshot(int flags) const;
    int roomFor(std::uint16_t type, int count, const qor::client::World& world, int flags) const;
    int stackSize(std::uint16_t id) const;
    std::string text(std::string_view key) const;
    int weightOf(std::uint16_t type) const;
    bool isFood(std::uint16_t type) const;

    // Image and icon primitives.
    const qor::things::ImageRecord* findImage(std::string_view name) const { return images_.find(name); }
    void drawImage(SDL_Renderer* renderer, const qor::things::ImageRef& image, const ColourSet* colours, float x,
                   float y, float scale);
    void drawNamed(SDL_Renderer* renderer, std::string_view name, float x, float y, float scale);
    void drawItemIcon(SDL_Renderer* renderer, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                      float cx, float cy, float scale);

    // Drawing pieces.
    void drawStatusIcons(SDL_Renderer* renderer, const qor::client::World& world, float s);
    void drawDoll(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localId, float x, float y,
                  float scale);
    std::optional<std::uint16_t> dollSlotAt(const qor::client::World& world, float x, float y) const;
    std::string titledName(const qor::client::World& world, std::uint16_t playerId) const;
    ClassMaxima classMaxima(const qor::client::World& world, int playerClass) const;
    void drawStatsPage(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t playerId, float x,
                       float y, float scale);
    void drawJournalPage(SDL_Renderer* renderer, const qor::client::World& world, float x, float y, float scale);
    // The identify page's lines: an empty line is a gap.
    std::vector<std::string> identifyLines(const qor::client::World& world) const;
    void drawIdentifyPage(SDL_Renderer* renderer, const qor::client::World& world, float x, float y, float scale);
    float effectOf(const qor::client::InventoryItem& item, int slot, std::string_view effect, float fallback) const;

    // Mouse handling.
    bool hitTest(int w, int h, float x, float y) const;
    std::optional<int> gridSlotAt(float x, float y) const;
    bool mouseDown(int w, int h, const qor::client::World& world, std::uint32_t time, float x, float y);
    bool mouseUp(float x, float y, int w, int h, const qor::client::World& world, std::uint32_t time,
                 const std::function<SDL_Point(float, float)>& toWorld, const Actions& actions);
    bool wheel(int w, int h, int direction, float x, float y);
    void scrollUp();
    void scrollDown();
    bool overQuickSlot(int w, int h, float x, float y) const;
    std::optional<int> identifyCursor(int w, int h, float x, float y) const;
    void clearIdentify() {
        identifyMode = false;
        identifyChosen = false;
    }
    StatusIcon statusIconAt(const qor::client::World& world, float x) const;
    Tooltip tooltipAt(int w, int h, const qor::client::World& world, float x, float y) const;

    // The paper doll's item rectangle of an equipped type's classes, or -1.
    static int dollSlotOf(std::uint32_t classes, std::uint32_t subclasses);

private:
    void syncGrid(const qor::client::World& world);
    void slide(std::uint32_t tick);
    void drawTrayAndGrid(SDL_Renderer* renderer, const qor::client::World& world, float s);
    void drawChargeMeter(SDL_Renderer* renderer, int maximum, int count, float base, float s);
    void drawDollPiece(SDL_Renderer* renderer, std::string_view name, std::uint32_t mask, bool isArmour,
                       const qor::client::World& world, std::uint16_t localId, float x, float y, float scale);
    void statLine(SDL_Renderer* renderer, float x, float tx, float& line, const std::string& key,
                  std::array<std::uint8_t, 3> background, bool hasMaximum, float maximum, float current, float limit,
                  std::array<std::uint8_t, 3> maximumColour, std::array<std::uint8_t, 3> currentColour,
                  const std::string& right, int leftNumber, float scale, int large, int small);
    int journalLimit() const;
    const TypeArt* artOf(std::uint16_t type) const;
    void playIf(int id) const {
        if (playSound)
            playSound(id);
    }

    const qor::things::ThingDb& things_;
    ThingArt& art_;
    const qor::things::ModifierDb& modifiers_;
    const qor::strings::StringTable* strings_;
    SpriteCache& sprites_;
    Font* font_;
    NamedImages images_;
};

// The armour figure shown for a value already multiplied by 1000: half a
// unit added, then rounded half away from zero (a whole N shows N + 1).
long long armourFigure(float thousandths);

} // namespace qorsdl
