#pragma once

// What the front end of qorcore holds for the life of the process: the
// window and its renderer, the settings and the command line, the game
// folder and its tables, the fonts, strings, sound and movies, the console
// and the map view every game and the map viewer draw through. The front
// menus, a live game and the editor stand on it; it knows none of them.

#include "qorsdl/src/app/bloom.h"
#include "qorsdl/src/app/game_tests.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/pointer_follow.h"
#include "qorsdl/src/app/program_settings.h"

#include "qor/config/config.h"
#include "qor/lobby/lobby_settings.h"
#include "qor/map/map_file.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/audio.h"
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/console/console.h"
#include "qorsdl/src/console/console_link.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/movie/movie_player.h"
#include "qorsdl/src/overlays/frame_stats.h"
#include "qorsdl/src/view3d/view3d.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class InputConfigWindow;
class LightGrid;
class OptionsWindow;

struct Process {
    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Data tables; the destructor takes them last of the owned parts.
    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    qor::things::GameData gameData;
    std::unique_ptr<qor::video::ImageBag> imageBag;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<ThingArt> thingArt;
    qor::map::MapFile shownMap;
    std::unique_ptr<MapView> mapView;
    // The first-person view; its textures are released at shutdown before the renderer.
    View3D view3d;
    bool mouseLook3d = false;   // the mouse speed last set was the 3D one
    bool view3dStarted = false; // the command line's 3D switches applied
    std::unique_ptr<qor::strings::StringTable> strings;
    // The spell and scene effects, made after the fonts; the anchor table of
    // the frame's drawn objects they place their marks by.
    std::unique_ptr<Effects> effects;
    AnchorTable anchors;
    // The movie player, made after the audio (absent in a dedicated host).
    std::unique_ptr<MoviePlayer> moviePlayer;
    std::unique_ptr<Audio> audio;
    std::vector<std::int32_t> typeSoundLoops;
    std::mt19937 random;
    std::unique_ptr<qor::config::Config> config;
    std::unique_ptr<Font> font;
    // The live key bindings, the console, its link to the application and
    // the --console lines still to run (from the time in ms they are due).
    std::unique_ptr<Bindings> bindings;
    std::unique_ptr<ConsoleLink> consoleLink;
    std::unique_ptr<Console> console;
    std::vector<std::string> consoleScript;
    std::uint64_t consoleScriptDue = 0;
    // The key-binding and options windows (absent without their window
    // files).
    std::unique_ptr<InputConfigWindow> inputConfig;
    std::unique_ptr<OptionsWindow> optionsWindow;
    // The item names and the pointer pictures last the run.
    std::unique_ptr<ItemNames> itemNames;
    std::unique_ptr<Cursors> cursors;
    // The frame-rate line's counts.
    FrameStats frameCounter;

    // Window and rendering.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The GPU renderer's shader set (empty on any other renderer), the 1 x 1
    // white texture its effects and light map draw with, and the bloom layer
    // while bloom is on.
    std::unique_ptr<GpuShaders> shaders;
    SDL_Texture* whiteTexture = nullptr;
    std::unique_ptr<Bloom> frameTargets;
    // The per-pixel light resource as the settings hand it out (null: grid
    // light).
    GpuRenderState* lightState = nullptr;
    std::array<float, 2> camera{2944, 2944};
    float zoom = 1.0f;
    std::int32_t screenWidth = 1024;
    std::int32_t screenHeight = 768;
    SDL_Texture* gameTarget = nullptr;
    SDL_Texture* gammaTarget = nullptr;
    SDL_Texture* currentTarget = nullptr;
    std::int32_t gamma = 1;
    SDL_FRect letterbox{0, 0, 0, 0};
    bool letterboxed = false;

    // Files and folders.
    std::string screenshotPath;
    std::filesystem::path gameDir;
    std::filesystem::path saveRoot;
    std::filesystem::path programPath;
    std::filesystem::path hdPackPath;
    std::filesystem::path mapCacheDir;

    // The map viewer's switches.
    bool lightOn = true;
    bool showNames = true;
    bool sightOn = false;
    bool sightSet = false;
    bool dragging = false;
    std::optional<std::array<float, 2>> testPoint;
    // The pointer's window position when the input of a game in the
    // editor's Map panel went back to the editor: the game's pointer stays
    // there while the editor has the mouse.
    std::optional<std::array<float, 2>> playViewPointer;
    std::string mapName;

    // The local player as the join and the launchers use it.
    PlayerProfile playerSetup;
    // The account the program started with (--account, else the saved
    // login): a join from the menus without one takes it.
    std::string startAccount;
    // No window and no player here: the program only hosts.
    bool dedicated = false;
    // The lobby as the hosting services reach it: allowed unless --no-zirv,
    // and where it is.
    bool lobbyAllowed = true;
    qor::lobby::LobbySettings lobbySettings;

    // Options of the command line kept by the application.
    CommandLineValues options;
    // The in-game test driver of the test switches in `options`.
    GameTests gameTests;
    float bloomStrength = 0.2f;

    // The program's settings as applied (the stored fields).
    ProgramSettings settings;
    bool mouseSetUp = false;
    // The program draws its own pointer (the pointer set has its plain pointer):
    // the system's pointer is hidden then.
    bool ownPointer = false;
    // The mouse is read relatively (the 3D view's mouse look).
    bool mouseRelative = false;

    // The pointer and the mouse: the next menus frame logs where the pointer
    // is; the relative speed last set; the window's mouse rectangle (all 0:
    // none).
    bool pointerLogRequest = false;
    float mouseSpeedFactor = 0;
    // The drawn pointer at the system's, a mouse's moves at the game's
    // speed; once a frame after the mouse settings.
    PointerFollow pointerFollow;
    SDL_Rect mouseRect{0, 0, 0, 0};

    // The stock settings as the front end applies them.
    std::int32_t logicalWidth = 1024;
    std::int32_t logicalHeight = 576;
    std::int32_t videoSizePercent = 100;
    bool renderGui = true;
    bool renderBubbles = true;
    bool renderGlow = true;
    bool softShadowEdge = true;
    bool fadeObjects = true;

    // The effects demonstration's clock: the last frame seen and the next tick.
    std::uint32_t fxDemoLastFrame = 0;
    std::uint32_t fxDemoNextTick = 0;

    // State and statistics.
    bool quitRequested = false;
    std::int64_t frameLimit = -1;
    std::int64_t framesRun = 0;
    bool screenshotRequested = false;
    std::int32_t screenshotCount = 0;
    bool movieShotTaken = false;
    float shotAfterSeconds = 0;
    bool frameStats = false;
    std::vector<float> frameTimes;
    std::vector<float> worldDrawTimes;
    std::uint64_t statsWindowStart = 0;
    std::uint64_t lastFrameEnd = 0;
    std::uint64_t imagesMadeAtStart = 0;

    // Services.
    std::array<float, 2> mousePosition() const;
    // The world point under a point of the game's screen, for the camera.
    std::array<float, 2> screenToWorld(float x, float y) const;
    std::optional<std::string> text(std::string_view key) const;
    std::string randomText(std::string_view key);
    std::string nameText(const std::string& name) const;
    std::string teamText(const std::string& team, bool withPrefix) const;
    std::uint16_t typeIdByName(std::string_view name) const;
    std::uint32_t gameTicks() const;
    void playSound(std::uint32_t sound, std::int32_t volume);
    void playMovie(const std::string& name, int flag, std::function<void()> then);
    void playMusic(std::int32_t track, std::int32_t volume);

    // Outside the mouse look the drawn pointer is the system's; a mouse's
    // motion is scaled to the game's speed.
    void followSystemPointer();
    // With an HD image pack: the shown map's images handed to the sprite
    // cache to decode ahead (none without a pack, map view or thing art).
    void preloadMapImages(const std::string& name);

    // One frame of the effects demonstration: its objects and messages.
    void fxDemo(std::uint32_t frame, std::vector<MapView::SceneSprite>& sprites);

    // The stock settings.
    void applyStockSettings(const qor::config::Config& stock);
    std::uint8_t trackData() const;
    void setTrackData(std::uint8_t value);
    void saveStockSettings();

    // The program's settings.
    void writeProgramSettings(const ProgramSettings& s);

    // Screen fitting and the end of a frame. With a live game the logical
    // screen is letterboxed into the window and the zoom follows it.
    void fitToWindow(bool liveGame);
    float viewScale() const;
    SDL_FRect videoSizeRect() const;
    // The game's output size in pixels: the letterbox's while there is one,
    // between frames too, else the renderer's current output.
    std::array<int, 2> outputSize() const;
    // Blacks out what lies outside the window-size rectangle.
    void drawVideoSizeBands();
    void beginGameTarget();
    bool gammaPassOn() const;
    void applyGamma();
    // Gives a light grid the per-pixel mode's resources as the settings hand
    // them out (none: grid mode).
    void handLightResources(LightGrid& grid) const;
    // The frame's picture onto the window, or, `forEditor`, kept in a
    // texture (`currentTarget`) for the editor's Map panel; a requested
    // screenshot is taken of it.
    void presentGame(bool forEditor = false);
    void takeScreenshot();
    bool saveScreenshot();
    void finishFrame();
    void frameStatistics();
};

} // namespace qorsdl
