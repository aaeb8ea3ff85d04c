#pragma once

// What the mode screens reach of the application. The application
// implements it; every part it may lack answers as absent (null, false,
// nothing done), so a screen works in any state and a test can stand in.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class HeadlessClient;
}
namespace qor::things {
class ThingDb;
}

namespace qorsdl {

class Font;
class SpriteCache;
class ThingArt;

// The world's view: its centre (world units), pixels per world unit and
// the output size.
struct ModeCamera {
    float x = 0, y = 0;
    float zoom = 1;
    int width = 0, height = 0;
};

// A thing drawn at another size this frame.
struct ModeDrawScale {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    float scale = 1;
};

// A labelled thing as the world draw placed it: the label's index, the
// thing's world position and the height its picture was drawn from.
struct LabelledThing {
    std::uint16_t label = 0;
    float x = 0, y = 0, drawY = 0;
};

class ModeScreenLink {
public:
    using ExplosionScale = std::function<std::optional<float>(float, float, std::optional<int>)>;
    virtual ~ModeScreenLink() = default;

    virtual std::int64_t frameNumber() const = 0;
    virtual Font* font() { return nullptr; }
    virtual SpriteCache* sprites() { return nullptr; }
    virtual ThingArt* thingArt() { return nullptr; }
    virtual const qor::things::ThingDb* things() const { return nullptr; }
    virtual qor::client::HeadlessClient* networkClient() { return nullptr; }
    // The string table's text of a key (one of its texts at random when it
    // has several), or the key itself.
    virtual std::string keyText(std::string_view key) { return std::string(key); }
    // The site that publishes the Delving records' full leaderboard (a
    // program setting); empty: none.
    virtual std::string leaderboardSite() const { return {}; }

    // The game's own interface holds the input (no GUI, a shop or dialog,
    // the map, the console, cinematics).
    virtual bool inputHeld() const { return false; }
    // One of the in-game windows lies under the pixel; with the flag the
    // spell book counts too.
    virtual bool windowsTakeMouse(bool /*withBook*/, float /*x*/, float /*y*/) const { return false; }
    virtual bool modalOpen() const { return false; }
    virtual bool cinematicsActive() const { return false; }
    // The pointer is held by the game (the cursor kind 5 state).
    virtual bool pointerCaptured() const { return false; }
    virtual bool chatOpen() const { return false; }
    virtual bool consoleOpen() const { return false; }
    virtual bool tradeScreensAt(float /*x*/, float /*y*/) const { return false; }
    virtual bool quickBarAt(float /*x*/, float /*y*/) const { return false; }
    virtual SDL_Keymod keyModifiers() const { return SDL_GetModState(); }

    // The inventory's top limit in pixels; false: there is no inventory.
    virtual bool setInventoryTop(float /*pixels*/) { return false; }
    virtual bool hasAudio() const { return false; }
    virtual void playNamed(std::string_view /*name*/, std::int32_t /*volume*/) {}
    virtual void playPcm(std::shared_ptr<const void> /*owner*/, const std::int16_t* /*samples*/,
                         std::uint64_t /*count*/, std::uint32_t /*rate*/, std::uint16_t /*channels*/,
                         std::int32_t /*volume*/) {}
    // The effects' explosion-scale hook; an empty one clears it.
    virtual void setExplosionScale(ExplosionScale) {}

    virtual ModeCamera camera() const { return {}; }
    // The local player's drawn (smoothed) position, when there is one.
    virtual std::optional<std::array<float, 2>> localPlayerPosition() const { return std::nullopt; }
    // The frame's lists the world draw reads: draw scales (sorted by id,
    // then type) and labels asked for (thing id, label index; sorted).
    virtual void setDrawScales(std::vector<ModeDrawScale>) {}
    virtual void setLabelRequests(std::vector<std::pair<std::uint16_t, std::uint16_t>>) {}
    // The labelled things the last world draw placed, in draw order.
    virtual std::vector<LabelledThing> labelledThings() const { return {}; }
};

} // namespace qorsdl
