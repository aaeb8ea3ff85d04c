#pragma once

// The one object that holds the front end of qorcore for the life of the
// process. SDL's four main callbacks reach everything through it; every
// part is a member that may be empty, and every user tests for it.

#include "qorsdl/src/app/bloom.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_tests.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/menus.h"
#include "qorsdl/src/app/pointer_follow.h"
#include "qorsdl/src/app/program_settings.h"
#include "qorsdl/src/app/save_front_end.h"
#include "qorsdl/src/app/solo_death.h"
#include "qorsdl/src/movie/movie_player.h"
#include "qorsdl/src/screens/discon_window.h"
#include "qorsdl/src/screens/legal_screen.h"
#include "qorsdl/src/screens/map_download.h"
#include "qorsdl/src/screens/motd_window.h"
#include "qorsdl/src/screens/netstat_overlay.h"
#include "qorsdl/src/screens/quest_windows.h"
#include "qorsdl/src/screens/quit_menu.h"
#include "qorsdl/src/screens/rank_screen.h"

#include "bot/item_kinds.h"
#include "qor/config/config.h"
#include "qor/lobby/host_listing.h"
#include "qor/lobby/lobby_settings.h"
#include "qor/map/map_file.h"
#include "qor/net/port_mapper.h"
#include "qor/player/identity_sections.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/audio.h"
#include "qorsdl/src/bots/local_bots.h"
#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/chatlog/session_chat.h"
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/console/console.h"
#include "qorsdl/src/console/console_link.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "mapedit/document/map_document.h"
#include "mapedit/session/player_notes.h"
#include "mapedit/session/session_client.h"
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/glow_overlay.h"
#include "qorsdl/src/fx/soft_shapes.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gui/chat_entry.h"
#include "qorsdl/src/gui/chat_lines.h"
#include "qorsdl/src/gui/resources.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/hosting/listing_decision.h"
#include "qorsdl/src/ingame/creature_panel.h"
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/trade_screens.h"
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/live/live_scene.h"
#include "qorsdl/src/live/sight_view.h"
#include "qorsdl/src/map_picture/map_thumbnails.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui.h"
#include "qorsdl/src/overlays/frame_stats.h"
#include "qorsdl/src/overlays/minimap.h"
#include "qorsdl/src/overlays/tooltip_box.h"
#include "qorsdl/src/screens/map_vote_window.h"
#include "qorsdl/src/session/live_session.h"
#include "qorsdl/src/smoothing/interpolator.h"
#include "qorsdl/src/spells/award_flight.h"
#include "qorsdl/src/spells/missile_tracker.h"
#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/spell_book.h"
#include "qorsdl/src/spells/spell_gestures.h"
#include "qorsdl/src/view3d/view3d.h"
#include "qorsdl/src/weather/weather.h"

#include "server/maps/play_test_placement.h"
#include "server/world/host_client.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qor::modes::script {
class ScriptUiClient;
}

namespace qorsdl {

class Cinematics;
class MapEditor;
class InputConfigWindow;
class OptionsWindow;
class ServerOptions;

// The program's version text.
inline constexpr const char* programVersion = "0.1.0";

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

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
    // The movie player, made after the audio (absent in a dedicated host);
    // the netstat box of a live game (shown while netstatShown is set) and
    // its stalled-link icon, question and leaving notice (while a session is).
    std::unique_ptr<MoviePlayer> moviePlayer;
    NetstatOverlay netstat;
    std::unique_ptr<DisconWindow> discon;
    std::unique_ptr<MapDownload> mapDownload; // while the client downloads the host's map
    // The legal screen of the start, while it shows.
    std::unique_ptr<LegalScreen> legalScreen;
    std::unique_ptr<Audio> audio;
    std::vector<std::int32_t> typeSoundLoops;
    std::mt19937 random;
    std::unique_ptr<qor::config::Config> config;
    std::unique_ptr<Font> font;
    // The map-picture worker and the map vote window that shows its pictures
    // (with the font); made with the game's windows.
    std::unique_ptr<MapThumbnails> mapThumbnails;
    std::unique_ptr<MapVoteWindow> mapVote;
    // The list of games to join; made once the font is there, gone before it.
    std::unique_ptr<BrowserScreen> browser;
    // The live key bindings, the console, its link to the application and
    // the --console lines still to run (from the time in ms they are due).
    std::unique_ptr<Bindings> bindings;
    std::unique_ptr<ConsoleLink> consoleLink;
    std::unique_ptr<Console> console;
    std::vector<std::string> consoleScript;
    std::uint64_t consoleScriptDue = 0;
    // The key-binding and options windows (absent without their window
    // files); openOptions opens the options with the settings in use.
    std::unique_ptr<InputConfigWindow> inputConfig;
    std::unique_ptr<OptionsWindow> optionsWindow;
    void openOptions();
    // The Escape menu, the host's message of the day and the score overlay
    // (made with the game's windows; absent without their window files or,
    // for the rank screen, never), and the winner reports the rank screen
    // has seen.
    std::unique_ptr<QuitMenu> quitMenu;
    std::unique_ptr<MotdWindow> motdWindow;
    std::unique_ptr<RankScreen> rankScreen;
    std::uint32_t winnerReportsSeen = 0;

    // Window and rendering.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The GPU renderer's shader set (empty on any other renderer), the 1 x 1
    // white texture its effects and light map draw with, and the bloom layer
    // while bloom is on.
    std::unique_ptr<GpuShaders> shaders;
    SDL_Texture* whiteTexture = nullptr;
    std::unique_ptr<Bloom> frameTargets;
    // The mode's weather (only with the weather render state), and whether it
    // runs this frame (not while the 3D view draws).
    std::unique_ptr<Weather> weather;
    bool weatherRunning = false;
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
    bool menusClicked = false;
    std::optional<std::array<float, 2>> testPoint;
    std::string mapName;

    // The local player as the join and the launchers use it.
    PlayerProfile playerSetup;
    // The front end the own host's bridge forwards to until the cinematics
    // take the host's calls: it writes and reads its half of solo saves.
    SaveFrontEnd frontEnd{*this};
    // No window and no player here: the program only hosts.
    bool dedicated = false;
    // The connection to the game the local player is in.
    std::unique_ptr<LiveSession> session;
    // The address the game was joined at, the map file it shows, and what
    // its client reported: the last chat lines, the kill feed, the players
    // the local player muted.
    std::string gameAddress;
    std::filesystem::path liveMap;
    // The client's map as last followed: its serial and name; the next map
    // change shows no chat hint when set.
    std::uint32_t shownMapSerial = 0;
    std::string clientMapName;
    bool skipChatHint = false;
    // The speech of the dialog or shop last started, and its text variant.
    std::string dialogSpeechKey;
    std::uint64_t dialogVariant = 0;
    // The movement smoothing of the game, and the live world view's state.
    std::unique_ptr<Interpolator> smoothing;
    LiveScene liveScene;
    static constexpr std::size_t kKillFeed = 100;
    std::deque<qor::client::ClientEvent> killFeed;
    std::set<std::uint16_t> mutedPlayers;
    // The character file of the local player's game (may be empty).
    std::filesystem::path characterFile;
    // A quest game on another host has been asked for our save.
    bool saveAsked = false;
    // Sent when the host asks for one.
    std::string joinPassword;
    // The game's input (its keys are the live bindings' held keys): whether
    // the movement went out as active last frame, when each gesture was last
    // sent, two switches.
    bool moving = false;
    std::map<std::uint8_t, std::uint64_t> gestureSent;
    bool hudShown = true;
    bool netstatShown = false;
    // The chat over a live game: the three newest lines, and the entry
    // field of "GuiChat.wnd" (absent without the file), made at start-up.
    // The quick presses of SelectSpellSet counted so far (and when the last
    // came, SDL ms, 0 never); the keys whose window is missing, each logged
    // once.
    ChatLines chatLines;
    std::unique_ptr<ChatEntry> chatEntry;
    int setTaps = 0;
    std::uint64_t setTapAt = 0;
    std::set<std::string> missingLogged;
    // Empties what a game left in the application.
    void clearGameState();
    // A game hosted in the program, its router port mapping (reported once)
    // and its presence on the online lobby's list.
    std::unique_ptr<LocalHost> localHost;
    // The host's settings window over the game while it is hosted here,
    // and the host its callbacks reach (server_options_setup.cpp).
    std::unique_ptr<ServerOptions> serverOptions;
    const LocalHost* serverOptionsHost = nullptr;
    std::unique_ptr<qor::net::PortMapper> portMapper;
    bool upnpNoticeShown = false;
    std::unique_ptr<qor::lobby::HostListing> listing;
    std::uint64_t nextListingInfoAt = 0;
    // Whether the listing was last seen listed, and its error text as last seen.
    ListingWatch listingWatch;
    // The lobby as the hosting services reach it: allowed unless --no-zirv,
    // where it is, and the menus' online login (none without the menus).
    bool lobbyAllowed = true;
    qor::lobby::LobbySettings lobbySettings;
    std::optional<OnlineLogin> onlineLogin;
    // Bots wanted per class (warrior, wizard, conjurer) and their difficulty
    // range (0 easy to 2 hard) for the hosted game.
    std::array<int, 3> botCounts{};
    // A co-op campaign's bots, seated once the hosting player is in (the
    // host refuses anybody else before him).
    std::optional<std::array<int, 3>> botsOncePlayerIn;
    int easiestBot = 0;
    int hardestBot = 0;
    // The squad of our own bots, the item kinds it was made with (kept), and
    // the private folder for the maps it downloads when there is no other.
    std::unique_ptr<qor::bot::ItemKinds> itemKinds;
    std::unique_ptr<LocalBots> localBots;
    std::filesystem::path botMapsFolder;
    // The header of the character in play (its file is options.playerFile).
    std::optional<qor::player::FileInfo> characterInfo;
    // The death of the player of a solo game hosted here, and its death screen.
    SoloDeathWatch soloDeath;
    // What the host stages on the player's screen in this game (after the
    // host and the audio, so that it goes before them).
    std::unique_ptr<Cinematics> cinematics;
    // The quest's game-over and notice windows of this game.
    std::unique_ptr<QuestWindows> questWindows;
    // A quest client's quit asked the host to save it first.
    bool quitSaveAsked = false;

    // The live game's windows and pointer. Each live session builds the
    // windows anew around its client; the item names and the pointer
    // pictures last the run. The trade screens hold the inventory and the
    // item names, so they are declared after them (and go first). What the
    // pointer is over: its picture kind, the object it would act on, and a
    // second target for a use.
    std::unique_ptr<ItemNames> itemNames;
    std::unique_ptr<Inventory> inventory;
    std::unique_ptr<CreaturePanel> creaturePanel;
    std::unique_ptr<TradeScreens> tradeScreens;
    std::unique_ptr<Cursors> cursors;
    // The HUD's quick bar (made at start-up), the spell bars it shows (the
    // character's, loaded at every game start) and their transient state.
    std::unique_ptr<QuickBar> hud;
    qor::player::SpellSets spellBars;
    SpellBarState spellBarState;
    // The spell book (made with every game's windows once the HUD is
    // there; it keeps the sparks of the bars' and its own awards) and
    // whether this game has had the command line's book switches yet.
    std::unique_ptr<SpellBook> spellBook;
    bool bookOptionsApplied = false;
    // When the game was first seen in play, for --open-book's wait.
    std::uint64_t bookOptionsSince = 0;
    // An award flying from the book into its slot (at most one), the
    // incantation of the player's casts and the player's own missiles.
    AwardFlight awardFlight;
    SpellGestures spellGestures;
    MissileTracker missileTracker;
    // The menus' pointer trail and press bursts (made on the first menus
    // frame) and when their last 30 Hz step was taken (SDL ms, 0 none).
    std::unique_ptr<GlowOverlay> menusGlows;
    std::uint64_t menusGlowsAt = 0;
    int cursorKind = 0;
    bool targeting = false;
    std::optional<std::uint16_t> pointerObject;
    std::optional<std::uint16_t> pointerTarget;
    // Whether the pointed-at thing is a creature or player not a friend.
    bool pointedIsHostile() const;
    // The tooltip shown this frame and the pointer's rest clock; the
    // frame-rate line's counts; the minimap (made at start-up), when its
    // last frame was drawn (ms, 0 none) and whether --show-map has asked.
    std::string tooltipText;
    RestClock tooltipClock;
    FrameStats frameCounter;
    std::unique_ptr<Minimap> minimap;
    std::uint64_t minimapFrameAt = 0;
    bool minimapAsked = false;
    // The light of the game's picture, rebuilt every frame while the light
    // switch is on, and the smoothing's switches as the settings and the
    // command line last set them.
    std::unique_ptr<LightGrid> lightGrid;
    bool movementSmoothing = false;
    bool networkSmoothing = true;
    bool movementPrediction = false;
    // The game frame's line of sight (built while it is on), the game time
    // of the last heartbeat, the teammates' bars the world's draw records
    // for the painter after it, and when the game was first shown (ms, 0
    // not yet).
    SightView sight;
    double lastHeartbeat = 0;
    std::vector<HealthBar> healthBars;
    std::uint64_t gameEnteredAt = 0;
    // A quest hosted here begins once its player is in on the chat map: the
    // host then runs the quest's rules file (questRulesStep).
    bool questRulesAsked = false;

    // The mode screens in the table's order (made with the game windows),
    // the link they reach the application through, the UI script client a
    // screen is bound to (the session's client owns it), and the players
    // folder kept while a campaign mode's own is in use.
    std::unique_ptr<ModeScreenLink> modeLink;
    std::vector<std::pair<std::string, std::unique_ptr<ModeUi>>> modeUis;
    qor::modes::script::ScriptUiClient* scriptUi = nullptr;
    std::filesystem::path savedSaveRoot;
    // The game's own interface holds the input; one of the in-game windows
    // lies under the pixel (with the flag the spell book counts too).
    bool inputHeld() const;
    bool windowsTakeMouse(bool withBook, float x, float y) const;

    // Options of the command line kept by the application.
    CommandLineValues options;
    // The in-game test driver of the test switches in `options`.
    GameTests gameTests;
    float bloomStrength = 0.2f;
    std::optional<bool> predictMovement;
    std::uint32_t otherUnits = 0;

    // The program's settings as applied (the stored fields).
    ProgramSettings settings;
    bool mouseSetUp = false;
    // The App draws its own pointer (the pointer set has its plain pointer):
    // the mouse is relative then, the system's pointer hidden.
    bool ownPointer = false;

    // The pointer, the mouse and the start of a map's showing: the next
    // menus frame logs where the pointer is; the relative speed last set;
    // the window's mouse rectangle (all 0: none); the map load start (SDL
    // ticks, 0: no hold pending) and whether the world is held hidden this
    // frame until the new map's first images are made.
    bool pointerLogRequest = false;
    float mouseSpeedFactor = 0;
    // The drawn and the system's pointer kept together in relative mode;
    // once a frame after the mouse settings.
    PointerFollow pointerFollow;
    bool absolutePointerLogged = false;
    void followSystemPointer();
    // A motion or a button from a device that places the pointer: the drawn
    // pointer goes to the system's place at once and the event is given
    // that place, so that a press that comes with the move (as remote
    // desktops send them) lands where it was aimed.
    void placePointer(float& eventX, float& eventY);
    SDL_Rect mouseRect{0, 0, 0, 0};
    std::uint64_t mapShownAt = 0;
    bool holdingWorld = false;
    // Reason 0: the menus' pointer; 1 and 3 the game's (relative mode
    // re-armed), 2 and 4 the system's pointer shown.
    void setMouseMode(int reason);
    // Once a frame of a game: holds the world hidden while the new map's
    // first view is made (8 ms a frame, at most 20 s; with an HD pack, until
    // the view's HD tiles and the preloads are in).
    void holdForMapImages();
    // With an HD image pack: the session's images and the shown map's
    // handed to the sprite cache to decode ahead (the map's list is empty
    // without a pack, map view or thing art).
    void listSessionImages();
    void preloadMapImages(const std::string& name);
    bool isSoloGame() const;
    std::int32_t localPlayerStatus() const;
    bool localPlayerFlag() const;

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
    // The front menus, made at the first main menu; shown while menusShown.
    std::unique_ptr<Menus> menus;
    bool menusShown = false;
    // The --menu-clicks commands, handed to the menus when they are made.
    std::vector<std::string> menuScript;
    // Going back to the menus after a game: to the main menu (a solo game)
    // rather than the game list.
    bool returnToMainMenu = false;
    std::int64_t frameLimit = -1;
    std::int64_t framesRun = 0;
    bool screenshotRequested = false;
    std::int32_t screenshotCount = 0;
    bool movieShotTaken = false;
    // The map editor while it is open over the window.
    std::shared_ptr<MapEditor> mapEditor;
    // A play test of the editor's map (play_test.cpp). What the test set
    // aside to put back at its end; the extra folder the client reads maps
    // from is mapCacheDir.
    struct PlaytestReturn {
        bool active = false;
        PlayerProfile playerSetup;
        std::filesystem::path saveRoot;
        std::filesystem::path characterFile;
        std::filesystem::path playerFile;
        std::optional<qor::player::FileInfo> soloCharacter;
        bool questGame = false;
        std::filesystem::path mapFolder;
    };
    PlaytestReturn playtestReturn;
    // A play test runs; in the editor's Map panel (else over the whole
    // window); a full-window test's game holds the window; the panel's game
    // has the keyboard and mouse; the test's world is paused.
    bool playTest = false;
    bool playInPanel = false;
    bool fullWindowShown = false;
    bool inputToGame = false;
    bool playTestPaused = false;
    // Where the test's player goes once in, the tested map's stem, whether
    // it is a quest, and the placement still holding the player there.
    std::optional<std::array<float, 2>> startAt;
    std::string playTestMap;
    bool questPlayTest = false;
    std::optional<qor::server::PlayTestPlacement> placement;
    // The private test's child's --start-at, taken once its map is known.
    bool privateStartTaken = false;
    std::uint64_t playtestStartTicks = 0;
    // The pointer's window position when the input went back to the editor.
    std::optional<std::array<float, 2>> playViewPointer;
    // The running private test's child process (private_test.cpp).
    SDL_Process* privateTestProcess = nullptr;
    // A live edit session (edit_session.cpp). The session side of the live
    // game's connection, made with every live game, and the serial of the
    // set-up it was made for: a session client of an older set-up is stale.
    std::unique_ptr<qor::mapedit::SessionClient> sessionClient;
    std::uint64_t liveSetUps = 0;
    std::uint64_t sessionClientSetUp = 0;
    // This program hosts the session; the session's game is played over the
    // whole window or in the editor's Map panel, the editor waiting.
    bool sessionHosted = false;
    bool sessionPlayFullWindow = false;
    bool sessionPlayInPanel = false;
    // The session's chat lines that wait for an editor to attach.
    std::deque<ChatLine> sessionChatBacklog;
    bool sessionNoticeShown = false;
    // What a player without the editor was told of the session.
    qor::mapedit::PlayerNotes sessionPlayerNotes;
    // The session hosted from the menus' game list goes back to it.
    bool sessionFromGameList = false;
    // The players the session host lets edit whenever they join, written on
    // the host's thread and taken on this one.
    struct AlwaysEditors {
        std::mutex mutex;
        std::vector<std::string> names;
        bool changed = false;
    };
    std::shared_ptr<AlwaysEditors> alwaysEditors = std::make_shared<AlwaysEditors>();
    // The pending edits shown over the game's map (pending_edits.cpp): the
    // view mode (0 shaded, 1 as final, 2 hidden), the loaded map read as a
    // document and the map view revision it was read for, and what the
    // shown overlay was built from.
    struct PendingEditsState {
        std::unique_ptr<qor::mapedit::MapDocument> document;
        std::uint64_t documentStamp = 0;
        std::uint64_t shownStamp = 0;
        std::uint64_t shownChanges = ~std::uint64_t{0};
        std::uint32_t shownVersion = ~std::uint32_t{0};
        std::uint8_t shownMode = 0;
        bool overlayShown = false;
        // The walls, tiles and things the last logged line counted.
        std::array<std::size_t, 3> loggedCounts{};
    };
    PendingEditsState pendingEdits;
    float shotAfterSeconds = 0;
    bool frameStats = false;
    std::vector<float> frameTimes;
    std::vector<float> worldDrawTimes;
    std::uint64_t statsWindowStart = 0;
    std::uint64_t lastFrameEnd = 0;
    std::uint64_t imagesMadeAtStart = 0;

    // Services.
    std::array<float, 2> mousePosition() const;
    std::optional<std::string> text(std::string_view key) const;
    std::string randomText(std::string_view key);
    std::string nameText(const std::string& name) const;
    std::string teamText(const std::string& team, bool withPrefix) const;
    std::uint16_t typeIdByName(std::string_view name) const;
    std::uint32_t gameTicks() const;
    void playSound(std::uint32_t sound, std::int32_t volume);
    void playMovie(const std::string& name, int flag, std::function<void()> then);
    // The quest's quit: a quest client has the host save it first, then
    // leaves on the second use; anywhere else it leaves at once.
    void quitGame();
    void playMusic(std::int32_t track, std::int32_t volume);
    // A line for the player: in the chat lines, and in the console.
    void systemMessage(const std::string& text);

    // One frame of the effects demonstration: its objects and messages.
    void fxDemo(std::uint32_t frame, std::vector<MapView::SceneSprite>& sprites);

    // The stock settings.
    void applyStockSettings(const qor::config::Config& stock);
    std::uint8_t trackData() const;
    void setTrackData(std::uint8_t value);
    void saveStockSettings();

    // The program's settings.
    void writeProgramSettings(const ProgramSettings& s);
    void applyMouseSettings();

    // Screen fitting and the end of a frame.
    void fitToWindow();
    float viewScale() const;
    SDL_FRect videoSizeRect() const;
    void beginGameTarget();
    bool gammaPassOn() const;
    void applyGamma();
    // Gives a light grid the per-pixel mode's resources as the settings hand
    // them out (none: grid mode).
    void handLightResources(LightGrid& grid) const;
    // Makes the shader set on the renderer and hands its material states to
    // the sprite cache; logs and leaves it empty on other renderers.
    void makeShaderSet();
    // The shader set's GPU objects and textures, before the renderer goes.
    void releaseShaderSet();
    void presentGame();
    void takeScreenshot();
    bool saveScreenshot();
    void finishFrame();
    void frameStatistics();
};

// A window of frame times: average, the 99th percentile (the sample at
// floor(99 n / 100) of the sorted times), the worst, and how many took more
// than 33.4 ms. Zeros for no samples.
struct FrameSummary {
    double average = 0;
    float p99 = 0;
    float worst = 0;
    int over33 = 0;
};
FrameSummary summariseFrames(std::vector<float> times);

// The services that take the application whole.
void applyProgramSettings(App& app, const ProgramSettings& s);
ProgramSettings currentProgramSettings(const App& app);
// The effects' smooth-look resources from the shader set; an empty record
// (the stock look) without it.
EffectGpu effectResources(const App& app);
// The map file of a name: a name with an extension is a path as it is, else
// game folder/maps/name/name.map.
std::filesystem::path mapPath(const std::filesystem::path& gameFolder, const std::string& name);
// What every window is built with: the App's tables, sprites, font and
// strings, and a sound callback that plays at volume 100 when there is sound.
gui::Resources guiResources(App& app);
// A zoom from the outside: clamped to 0.125..16, NaN gives 1.
float clampZoom(float zoom);

// One log line through SDL's log (application category, information).
void logLine(const std::string& line);

} // namespace qorsdl
