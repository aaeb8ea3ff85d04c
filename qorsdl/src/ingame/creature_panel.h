#pragma once

#include "qorsdl/src/ingame/named_images.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
}
namespace qor::strings {
class StringTable;
}
namespace qor::client {
class World;
}

namespace qorsdl {

class SpriteCache;
class Font;

enum class CreatureCommand : int { Banish = 0, Observe = 1, Idle = 2, Guard = 3, Escort = 4, Hunt = 5 };

// The creature cage: the controlled creatures in a 2 x 2 grid with their
// health, the group's command, and a menu that sends commands.
class CreaturePanel {
public:
    enum State : int { Hidden = 0, SlidingIn = 1, Shown = 2, SlidingOut = 3 };
    using CommandCallback = std::function<void(std::uint16_t id, std::uint8_t command)>;

    struct Rect {
        float left = 0, top = 0, width = 0, height = 0;
        bool contains(float x, float y) const { return left <= x && x < left + width && top <= y && y < top + height; }
    };

    CreaturePanel(const qor::things::ThingDb& things, const qor::strings::StringTable* strings, SpriteCache& sprites,
                  Font* font);

    std::function<void(int)> sound;
    int state = Hidden;
    int offset = -145;
    std::uint32_t lastClock = 0;
    Rect menu;
    std::uint16_t menuTarget = 0;
    std::uint8_t menuSingle = 0;
    float rowHeight = 13, rowStep = 14;
    std::uint8_t menuOpen = 0;
    int hovered = -1;

    void update(const qor::client::World& world, std::uint32_t clock, int w, int h, float mouseX, float mouseY);
    void draw(SDL_Renderer* renderer, const qor::client::World& world, int w, int h, float mouseX, float mouseY);
    bool hitTest(int w, int h, float mouseX, float mouseY) const;
    bool mouseUp(int w, int h, const qor::client::World& world, const CommandCallback& command, float mouseX,
                 float mouseY);
    std::string tooltip(int w, int h, const qor::client::World& world, float mouseX, float mouseY) const;
    std::set<std::uint16_t> highlighted(int w, int h, const qor::client::World& world, float mouseX,
                                        float mouseY) const;

    std::optional<std::uint16_t> slotAt(const qor::client::World& world, int w, int h, float x, float y) const;
    std::optional<int> menuItemAt(float x, float y) const;
    void openMenu(std::uint16_t target, bool single, int w, int h, float x, float y);
    void closeMenu();
    bool isCarnivorousPlant(const qor::client::World& world, std::uint16_t id) const;
    void drawImage(SDL_Renderer* renderer, std::string_view name, float x, float y, float scale);
    const qor::things::ImageRecord* findImage(std::string_view name) const { return images_.find(name); }
    std::string text(std::string_view key) const;
    float panelLeft(int w, int h) const;
    Rect commandButtonRect(int w, int h) const;
    Rect slotGridRect(int w, int h) const;

private:
    void play(int id) const {
        if (sound)
            sound(id);
    }

    const qor::things::ThingDb& things_;
    const qor::strings::StringTable* strings_;
    SpriteCache& sprites_;
    Font* font_;
    NamedImages images_;
};

// The present creature slot a grid cell names, or -1 (also for a cell
// index a host sent outside the four slots).
int creatureAtCell(const qor::client::World& world, int column, int row);

} // namespace qorsdl
