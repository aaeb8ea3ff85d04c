#pragma once

// What the mode screens reach of the application. The application
// implements it; every part it may lack answers as absent (null, false,
// nothing done), so a screen works in any state and a test can stand in.

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class HeadlessClient;
}
namespace qor::things {
class ThingDb;
}
namespace qor::server {
class HostClient;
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

    // What the co-op campaign's screen reaches. A system message (the chat
    // lines, and the console when open); a bracketed string-table key
    // replaced by its text.
    virtual void systemMessage(std::string_view /*text*/) {}
    virtual std::string localize(const std::string& text) { return text; }
    // A line in the console in one of its colours; false without a console.
    virtual bool consolePrint(std::string_view /*text*/, std::uint8_t /*colour*/) { return false; }
    // The local player's network code; none without a network client.
    virtual std::optional<std::uint16_t> localPlayerCode() const { return std::nullopt; }
    // The local cinematics: their host-client interface, a stock message as
    // if from the host, whether the chapter-end screen is open, and the
    // co-op switch of a party member who follows the host's scenes.
    virtual qor::server::HostClient* cinematicsLink() { return nullptr; }
    virtual void cinematicsMessage(std::span<const std::uint8_t> /*message*/) {}
    virtual bool chapterScreenOpen() const { return false; }
    virtual void setCoopCinematics(bool /*follower*/) {}
    // The live sprites' co-op flag and party (network codes, sorted).
    virtual void setCoopFlag(bool /*on*/) {}
    virtual void setCoopFriends(std::vector<std::uint16_t> /*party*/) {}
    // The player's character file (empty: none) and the players folder.
    virtual std::filesystem::path characterFile() const { return {}; }
    virtual std::filesystem::path playersFolder() const { return {}; }
    // The spell bars become a new solo character's: its class's first sets.
    virtual void resetSpellBars() {}
    // The spell bars are read again as the session began with them (the
    // character's own, else its class's), then kept to the book.
    virtual void reloadSpellBars() {}
    // The view's centre placed (world units) and a unit's drawn position.
    virtual void moveCamera(float /*x*/, float /*y*/) {}
    virtual std::optional<std::array<float, 2>> unitPosition(std::uint16_t /*networkCode*/) const {
        return std::nullopt;
    }
    // Makes a kept character file a solo save of the game now; false when
    // it could not.
    virtual bool keepSoloSave(const std::filesystem::path& /*file*/) { return false; }
};

} // namespace qorsdl
