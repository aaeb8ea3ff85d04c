#pragma once

// What the console's commands reach of the program around them. The
// application implements it; every part it may lack answers as absent
// (false, none, nothing done), so that the commands work in any state.

#include "qorsdl/src/console/game_over_banner.h"
#include "qorsdl/src/console/kill_feed.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

// The console's own state for the run: the cheat switch, the texts bound
// to keys, and the switches that nothing else in the program keeps.
struct ConsoleState {
    bool cheats = false;
    std::map<std::string, std::string> keyTexts;
    bool classicWalls = false;
    bool killFeed = true;
    bool view3d = false;
    float view3dTilt = 0;     // the tangent of the angle
    float view3dWalls = 1.0f; // a fraction 0 to 1
    std::uint8_t pendingView = 0;
    int rulesDepth = 0; // rules files running one another now
    // The game-over banner being shown and the kills of the feed.
    std::optional<Banner> banner;
    std::deque<KillEntry> kills;
};

// One player of the game joined.
struct ConsolePlayer {
    std::uint16_t id = 0;
    std::string name;
    std::int32_t kills = 0;
    std::int32_t lessons = 0;
    std::uint16_t ping = 0;
};

// The game joined, as the listings tell it.
struct ConsoleGame {
    std::string address; // as given when the game was joined
    std::string map;
    std::string mode;        // the short name the game's flags give
    std::uint32_t frame = 0; // of the host's latest update
    // The local player's unit, once the world has it.
    std::optional<std::pair<std::int32_t, std::int32_t>> localPosition;
    std::string motd; // the session's message of the day
};

// The application's switches a console command flips.
enum class AppSwitch { SoftEdges, Fade, NamePlates, FrameRate, RenderGui, KillFeed };

class ConsoleLink {
public:
    using Lines = std::function<void(const std::vector<std::string>&)>;
    virtual ~ConsoleLink() = default;

    virtual ConsoleState& state() = 0;
    virtual std::filesystem::path gameFolder() const = 0;
    virtual std::string version() const = 0;
    virtual const qor::things::ThingDb* things() const { return nullptr; }
    // Ends the program at the next frame.
    virtual void requestQuit() = 0;

    // A console line for the in-process host, run as the local player;
    // false when the program hosts no game.
    virtual bool hostCommand(const std::string& /*line*/, Lines /*done*/) { return false; }
    // The game client: none outside a game.
    virtual bool inGame() const { return false; }
    virtual std::vector<ConsolePlayer> players() const { return {}; }
    virtual std::optional<ConsoleGame> game() const { return std::nullopt; }
    virtual void sendText(const std::string& /*text*/) {}
    // The players whose chat the game's handling drops: the game's own set,
    // emptied when a game starts; null outside a game.
    virtual std::set<std::uint16_t>* mutedPlayers() { return nullptr; }
    virtual void leaveGame() {}
    // The local player's id and the game frame the overlays age by; 0
    // outside a game. A thing type's 1-based id by name, 0 for none.
    virtual std::uint16_t localPlayer() const { return 0; }
    virtual std::int32_t gameFrame() const { return 0; }
    virtual std::uint16_t typeIdByName(const std::string& /*name*/) const { return 0; }
    // The options window; nothing when there is none.
    virtual void openOptions() {}
    // The window the console takes text input from (none: no window).
    virtual SDL_Window* window() const { return nullptr; }

    // A switch of the application; null when it has none.
    virtual bool* appSwitch(AppSwitch /*which*/) { return nullptr; }
    // Brightness 1 to 10 and whether a shader applies it.
    virtual std::int32_t* gamma() { return nullptr; }
    virtual bool gammaShader() const { return false; }
    // The viewer's zoom; null inside a game's fixed view.
    virtual float* zoom() { return nullptr; }
    // The video mode: the current one, and setting one from a size such as
    // "800x600" (false: not a size, or no settings to set it in).
    virtual std::pair<std::int32_t, std::int32_t> videoMode() const { return {0, 0}; }
    virtual bool setVideoMode(const std::string& /*size*/) { return false; }
    // The game window's size in percent, 40 to 100; false: cannot.
    virtual bool setVideoSize(std::int32_t /*percent*/) { return false; }
    virtual std::string rendererName() const { return {}; }
    virtual bool hasShaders() const { return false; }
    virtual bool hdPackKnown() const { return false; }

    // The program's own display settings, applied at once; none: the
    // application cannot switch it. The state is read back after a change.
    virtual std::optional<bool> bloomOn() const { return std::nullopt; }
    virtual void setBloom(bool /*on*/, std::optional<float> /*amount*/) {}
    virtual std::optional<bool> gridLightOn() const { return std::nullopt; }
    virtual void setGridLight(bool /*on*/) {}
    virtual std::optional<bool> stockEffectsOn() const { return std::nullopt; }
    virtual void setStockEffects(bool /*on*/) {}
    virtual std::optional<bool> hdImagesOn() const { return std::nullopt; }
    virtual void setHdImages(bool /*on*/) {}
    // The inventory screen's made-up charges (count, maximum) for the weapon
    // panel, or none for the real ones again; nothing without the screen.
    virtual void setChargesTest(std::optional<std::pair<std::int32_t, std::int32_t>> /*values*/) {}
    // Remembers the pending-changes view in the program's own settings file.
    virtual void savePendingView(std::uint8_t /*view*/) {}
    // Whether the program's edit-session client has been greeted by a
    // session's host: the game played is a map editor session's.
    virtual bool inEditSession() const { return false; }
};

} // namespace qorsdl
