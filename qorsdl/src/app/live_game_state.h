#pragma once

// A live game over the process: the connection to the game the local player
// is in and its client's world as shown, the game's windows and screens,
// its input, the pointer over it, the HUD and the spells, and the game
// hosted in the program with its bots and its listing. Each live session
// builds the windows anew around its client; clearGameState empties what a
// game left.

#include "qorsdl/src/app/lock30.h"
#include "qorsdl/src/app/process.h"
#include "qorsdl/src/app/solo_death.h"

#include "bot/item_kinds.h"
#include "qor/lobby/host_listing.h"
#include "qor/net/port_mapper.h"
#include "qor/player/identity_sections.h"
#include "qorsdl/src/bots/local_bots.h"
#include "qorsdl/src/gui/chat_entry.h"
#include "qorsdl/src/gui/chat_lines.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/hosting/listing_decision.h"
#include "qorsdl/src/ingame/creature_panel.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/trade_screens.h"
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/live/live_scene.h"
#include "qorsdl/src/live/sight_view.h"
#include "qorsdl/src/map_picture/map_thumbnails.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui.h"
#include "qorsdl/src/overlays/minimap.h"
#include "qorsdl/src/overlays/tooltip_box.h"
#include "qorsdl/src/screens/discon_window.h"
#include "qorsdl/src/screens/map_download.h"
#include "qorsdl/src/screens/map_vote_window.h"
#include "qorsdl/src/screens/motd_window.h"
#include "qorsdl/src/screens/netstat_overlay.h"
#include "qorsdl/src/screens/quest_windows.h"
#include "qorsdl/src/screens/quit_menu.h"
#include "qorsdl/src/screens/rank_screen.h"
#include "qorsdl/src/session/live_session.h"
#include "qorsdl/src/smoothing/interpolator.h"
#include "qorsdl/src/spells/award_flight.h"
#include "qorsdl/src/spells/missile_tracker.h"
#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/spell_book.h"
#include "qorsdl/src/spells/spell_gestures.h"
#include "qorsdl/src/weather/weather.h"

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::modes::script {
class ScriptUiClient;
}

namespace qorsdl {

class Cinematics;
class ServerOptions;

struct LiveGame {
    explicit LiveGame(Process& process);
    ~LiveGame();
    LiveGame(const LiveGame&) = delete;
    LiveGame& operator=(const LiveGame&) = delete;

    // The process the game runs in; it outlives the game.
    Process& process;

    // The netstat box of a live game (shown while netstatShown is set) and
    // its stalled-link icon, question and leaving notice (while a session is).
    NetstatOverlay netstat;
    std::unique_ptr<DisconWindow> discon;
    std::unique_ptr<MapDownload> mapDownload; // while the client downloads the host's map
    std::uint64_t mapFrameAt = 0;             // SDL_GetTicksNS at the last such frame's end; 0: none
    // The map-picture worker and the map vote window that shows its pictures
    // (with the font); made with the game's windows.
    std::unique_ptr<MapThumbnails> mapThumbnails;
    std::unique_ptr<MapVoteWindow> mapVote;
    // The Escape menu, the host's message of the day and the score overlay
    // (made with the game's windows; absent without their window files or,
    // for the rank screen, never), and the winner reports the rank screen
    // has seen.
    std::unique_ptr<QuitMenu> quitMenu;
    std::unique_ptr<MotdWindow> motdWindow;
    std::unique_ptr<RankScreen> rankScreen;
    std::uint32_t winnerReportsSeen = 0;
    // The mode's weather (only with the weather render state), and whether it
    // runs this frame (not while the 3D view draws).
    std::unique_ptr<Weather> weather;
    bool weatherRunning = false;

    // The connection to the game the local player is in, and the serial of
    // the live games set up so far.
    std::unique_ptr<LiveSession> session;
    std::uint64_t liveSetUps = 0;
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
    // The pacing of "Lock to 30 FPS".
    Lock30 lock30;
    static constexpr std::size_t kKillFeed = 100;
    std::deque<qor::client::ClientEvent> killFeed;
    std::set<std::uint16_t> mutedPlayers;
    // The character file of the local player's game (may be empty).
    std::filesystem::path characterFile;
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
    // What the listing has to tell the player, waiting until the player is
    // in the game (empty: nothing waits).
    std::string listingNotice;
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
    // host, so that it goes before it).
    std::unique_ptr<Cinematics> cinematics;
    // The quest's game-over and notice windows of this game.
    std::unique_ptr<QuestWindows> questWindows;

    // The live game's windows and pointer. Each live session builds the
    // windows anew around its client. The trade screens hold the inventory
    // and the process's item names, so they are declared after the
    // inventory (and go first). What the pointer is over: its picture kind,
    // the object it would act on, and a second target for a use.
    std::unique_ptr<Inventory> inventory;
    std::unique_ptr<CreaturePanel> creaturePanel;
    std::unique_ptr<TradeScreens> tradeScreens;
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
    int cursorKind = 0;
    bool targeting = false;
    std::optional<std::uint16_t> pointerObject;
    std::optional<std::uint16_t> pointerTarget;
    // The map-placed object under the pointer (its extent): the map view
    // draws it and the host never sends it as a live object, so requests
    // for it name the extent with bit 15 set.
    std::optional<std::uint16_t> pointerMapObject;
    // The tooltip shown this frame and the pointer's rest clock; the
    // minimap (made at start-up), when its last frame was drawn (ms, 0 none)
    // and whether --show-map has asked.
    std::string tooltipText;
    RestClock tooltipClock;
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
    std::optional<bool> predictMovement;
    std::uint32_t otherUnits = 0;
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
    // The client's map count when the chat map's game last opened the
    // server options by itself, or a quest began there (0: never).
    std::uint32_t chatMapNoted = 0;
    // The start of a map's showing: the map load start (SDL ticks, 0: no
    // hold pending) and whether the world is held hidden this frame until
    // the new map's first images are made.
    std::uint64_t mapShownAt = 0;
    bool holdingWorld = false;
    // A quest guest's quit: when his save came in and was kept (SDL ticks,
    // 0: none), so that "Character saved." stays up a while after the game
    // is left (`readingSavedNotice`), and whether a key or a click ended it.
    std::uint64_t quitSaveKeptAt = 0;
    bool quitSaveSeen = false;

    // The mode screens in the table's order (made with the game windows),
    // the link they reach the application through, the UI script client a
    // screen is bound to (the session's client owns it), and the players
    // folder kept while a campaign mode's own is in use.
    std::unique_ptr<ModeScreenLink> modeLink;
    std::vector<std::pair<std::string, std::unique_ptr<ModeUi>>> modeUis;
    qor::modes::script::ScriptUiClient* scriptUi = nullptr;
    std::filesystem::path savedSaveRoot;

    // Whether the pointed-at thing is a creature or player not a friend.
    bool pointedIsHostile() const;
    // The game's own interface holds the input; one of the in-game windows
    // lies under the pixel (with the flag the spell book counts too).
    bool inputHeld() const;
    bool windowsTakeMouse(bool withBook, float x, float y) const;
    // Once a frame of a game: holds the world hidden while the new map's
    // first view is made (8 ms a frame, at most 20 s; with an HD pack, until
    // the view's HD tiles and the preloads are in).
    void holdForMapImages();
    // With an HD image pack: the session's images and the shown map's
    // handed to the sprite cache to decode ahead (the map's list is empty
    // without a pack, map view or thing art).
    void listSessionImages();
    // The local player's class (the client's record, else the profile's),
    // and whether its bar holds abilities only (a Warrior without the
    // casters' bar).
    int playerClass() const;
    bool abilitiesOnly() const;
    bool isSoloGame() const;
    std::int32_t localPlayerStatus() const;
    bool localPlayerFlag() const;
    // A window of the game that takes the keys and the mouse is open: the
    // quit menu, the options or the key bindings.
    bool modalOpen() const;
    // The one way out of a live game: a guest of a quest has the host save
    // his character first and leaves once the save is in (or on a second
    // quit before then); anywhere else it leaves at once.
    void quitGame();
    // A line for the player: in the chat lines, and in the console. A line
    // a window on screen says already goes to the console alone.
    void systemMessage(const std::string& text, bool inChat = true);
};

} // namespace qorsdl
