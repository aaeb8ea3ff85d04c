#pragma once

// The front menus: the screens before a game (main menu, online menu, game
// list, characters, class and colour), each a window file loaded into one
// window set over the background and the options bar. The menus never start
// a game: they hand a character, an address or a solo start to the program
// through their callbacks. Main thread only.

#include "qorsdl/src/gui/window_set.h"
#include "qorsdl/src/menus/eye_animation.h"
#include "qorsdl/src/menus/menu_script.h"
#include "qorsdl/src/menus/mode_rows.h"

#include "client/client_types.h"
#include "qor/lobby/chat_model.h"
#include "qor/lobby/game_finder.h"
#include "qor/lobby/lobby_client.h"
#include "qor/lobby/lobby_event.h"
#include "qor/lobby/lobby_settings.h"
#include "qor/player/character_list.h"
#include "qor/player/identity_sections.h"
#include "qor/player/save_list.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qorsdl {

class BrowserScreen;

// The spells of 1 to 136 that a listed game's allowed-spell bitmap leaves
// out and that a host can disable; none without a thing database or for a
// bitmap too short to hold them all.
std::vector<std::uint32_t> disabledSpells(std::span<const std::uint8_t> allowed, const qor::things::ThingDb* things);
// A colour of the game's text palette as a list row's colour (no alpha).
std::uint32_t rowColour(int index);
// The lobby chat's lists: the first line that shows the list's end (the
// walk stops after one page), removing and inserting a line.
int chatLastPageTop(const gui::Window& list);
void chatRemoveItem(gui::Window& list, int index);
void chatInsertItem(gui::Window& list, int index, std::string text, int colour);
// The login screen's help line: the service's addresses in it when both are set.
std::string loginHelpText(const qor::lobby::LobbySettings& lobby);
// The game information popup's top left corner for a pointer at layout (x, y).
std::pair<int, int> gameInfoPlace(int x, int y);

class Menus {
public:
    enum class State : std::int32_t {
        MainMenu = 100,
        Multiplayer = 400,
        SelectCharacter = 500,
        SelectClass = 600,
        SelectColor = 700,
        Login = 1700,
        LobbyChat = 1900,
        GameList = 10000,
    };

    // What a solo game starts from.
    struct SoloStart {
        qor::client::PlayerProfile profile;
        qor::player::FileInfo fileInfo;
        std::uint8_t fileFlag = 0;
        std::filesystem::path characterPath;
        std::filesystem::path mapPath;
        std::string saveName; // empty for a new game
    };

    // The program's side; each may be empty.
    // A screen that the menus show instead of their windows while it runs
    // and hand the input to (the credits): the application makes it, since
    // it owns what plays it.
    struct Overlay {
        virtual ~Overlay() = default;
        virtual void update(std::uint64_t nowMs) = 0;
        virtual void draw(SDL_Renderer* renderer, int width, int height) = 0;
        // Over everything, the pointer included: fades, blinds and bars.
        virtual void drawScreenEffects(SDL_Renderer* renderer, int width, int height) = 0;
        virtual void handleEvent(const SDL_Event& event, int width, int height) = 0;
        virtual bool finished() const = 0;
    };

    struct Callbacks {
        std::function<void(const std::string& address, const qor::client::PlayerProfile&)> join;
        std::function<void()> quit;
        std::function<void()> openOptions;
        std::function<void(const std::string& account)> loggedIn;
        std::function<void(const SoloStart&)> startSolo;
        std::function<void(const std::string& mode, const SoloStart&)> startSoloMode;
        std::function<qor::player::Music()> musicState;
        std::function<bool()> playIntro;
        std::function<void(std::function<void()>)> playIntroThen;
        std::function<void()> openMapEditor;
        // The credits, already started; none when they can't be shown.
        std::function<std::unique_ptr<Overlay>()> showCredits;
    };

    // A lobby login as it is kept: the account and the scrambled password,
    // never the typed one.
    struct StoredLogin {
        std::string account;
        std::string scrambledPassword;
    };

    // The default profile of a start before a character is chosen.
    static qor::client::PlayerProfile defaultProfile();

    // Loads the background and the options bar from folder/"window"; the
    // toolkit's error passes through when one is missing or malformed.
    Menus(gui::Resources resources, const std::filesystem::path& folder, BrowserScreen* browser,
          qor::client::PlayerProfile profile, const qor::things::ModifierDb& modifiers, Callbacks callbacks);
    ~Menus();
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    // Screens.
    std::int32_t enter(State state);
    void openMainMenu(std::uint64_t nowMs);
    void openGameList(std::uint64_t nowMs);
    void handleEvent(const SDL_Event& event, int width, int height, std::uint64_t timeMs);
    void update(std::uint64_t nowMs);
    void draw(SDL_Renderer* renderer, int width, int height);
    void drawScreenEffects(SDL_Renderer* renderer, int width, int height);
    void leave(std::function<void()> then);
    void back();
    void resetScreens();
    bool onOptsBack(gui::Window& control);
    void setBackLabel(const char* key);
    bool uiSound(int message);
    void slideIn(std::uint32_t id, std::pair<int, int> away, std::pair<int, int> inStep, std::pair<int, int> outStep);

    // Dialogs.
    void dialog(const std::string& title, const std::string& message, unsigned buttons, std::function<void()> onAccept,
                std::function<void()> onDecline, const std::string& acceptLabel, const std::string& declineLabel);
    void closeDialog();
    // Clicks the open dialog's first shown accepting button; false for none.
    bool pressDefaultButton();
    // An entry field of the open dialog has the keys.
    bool dialogEntryHasKeys() const;
    void notify(const std::string& titleKey, const std::string& messageKey);
    void tellTooOld();
    // A notification in the program's own words (what a host said as it
    // dropped us).
    void tell(const std::string& message);

    // Main menu and background.
    bool onMainMenu(gui::Window& control);
    // The arrow keys light a button menu's buttons in turn and Return presses
    // the lit one; true when the key was taken.
    bool buttonKey(const SDL_KeyboardEvent& key);
    void showCredits();
    void drawBackground(gui::Window& window, gui::Painter& painter);
    void stepEyes() { blinks.step(); }

    // Choices of play.
    void onSolo();
    void onSoloScreensMode(const std::string& mode);
    void onSoloQuest();
    std::filesystem::path soloSaveFolder() const;
    void startSoloGame(const SoloStart& start);
    bool onOnline(gui::Window& control);
    void chooseCharacter(const std::string& address);
    static std::optional<std::pair<std::string, bool>> parseModeAddress(const std::string& address);
    static std::string modeAddress(const std::string& mode, bool solo);
    bool onGameList(gui::Window& control);
    // The list of special games over the current screen: "Game Modes" or
    // "Host Custom" (mode_list.cpp).
    void modeList(ModeListFor list);
    // The game information popup of the game list: its first shown line,
    // clamped, with the scroll bar following; closing it.
    void scrollGameInfo(int top);
    void scrollGameInfoFromBar();
    void closeGameInfo();
    // What the game information popup shows of a listed game.
    struct GameInfoRow {
        const qor::lobby::FoundGame& game;
        std::uint32_t resolution = 0;                // bit 0x80 aside: 0 640x480, 1 800x600, 2 1024x768
        std::span<const std::uint8_t> allowedSpells; // bit i of byte i / 8 for spell i
        std::uint32_t allowedWeapons = 0;
        std::uint32_t allowedArmour = 0;
        static GameInfoRow of(const qor::lobby::FoundGame& game);
    };
    // Fills the popup with the game's lines next to the pointer (output
    // coordinates) and opens it; nothing without the popup or its list.
    void showGameInfo(const GameInfoRow& row, int width, int height, float pointerX, float pointerY);
    // The description key of the weapon or armour rule of a bit, none
    // without one (the host's rule tables, which the program hands in).
    using RuleKey = std::function<std::optional<std::string>(std::uint32_t bit)>;
    RuleKey weaponRuleKey;
    RuleKey armourRuleKey;
    void joinWithProfile(const qor::client::PlayerProfile& profile);
    // Asks for the address of a game to join (Join with no game picked);
    // an address that reads as a game's goes on as a listed game's would.
    void askJoinAddress();
    // Whether a typed address names a game to join ("host" or "host:port");
    // the address trimmed when it does.
    static std::optional<std::string> typedJoinAddress(std::u16string_view typed);
    // What the game list says while it is empty: why (`why`), and that Join
    // takes an address.
    void noteEmptyGameList(const std::string& why);
    static constexpr const char* kNoGamesFound = "No game answered the search.";
    void askJoinPassword(const std::string& address, const qor::client::PlayerProfile& profile, bool wrongPassword);

    // The online login: the screen, its checks, the connecting dialog and
    // the result. Only the scrambled password is ever held.
    static constexpr std::size_t kStoredLogins = 129;
    void setupLogin();
    bool onLogin(int message, gui::Window& control);
    void startLogin();
    void cancelLogin();
    void loginDone();
    void selectLogin(unsigned index);
    void scrollLogins(int top);
    void openLogin();

    // The menus' lobby connection, advanced once a frame.
    void pollZub();
    void onLobbyEvent(const qor::lobby::LobbyEvent& event);
    bool showListRefusal(const qor::lobby::LobbyEvent& event);
    std::string listEndText(const std::string& reason);
    void enterFirstRoom();
    void refreshGameList();
    void logOffLobby();
    // Forgets the signed-in account and its scrambled password everywhere
    // the menus handed them.
    void forgetLogin();

    // The lobby chat screen. What a server can make it hold is bounded.
    static constexpr std::size_t kMaxChatLines = 500;
    static constexpr std::size_t kMaxChannelUsers = 1000;
    static constexpr std::size_t kMaxChannels = 64;
    void setupChat();
    bool onChat(int message, gui::Window& control);
    void sendChat(bool action);
    void addChatLine(const std::string& text, int colour);
    void updateChatTitle(bool showChannel);
    void joinChannel(int index);
    std::string channelName(int index) const;
    void fillChannelList();
    void insertChannelRow(int index);
    void changeChannelUsers(int delta);
    void fillUserList();
    void insertUserRow(int index);
    void scrollChatList(std::uint32_t listId, int top);
    // The signed-in account name, empty without a login.
    std::string me() const;

    // Characters and save slots.
    void fillCharacterList();
    bool onSelChar(gui::Window& control);
    std::optional<qor::client::PlayerProfile> saveNewCharacter();
    bool onSelColor(gui::Window& control);
    void fillSaveList();
    bool onSoloSelChar(gui::Window& control);
    void startNewSolo();
    void reloadCharacters();

    // Class and colour.
    bool onSelClass(int message, gui::Window& control);
    void setupSelColor();
    std::array<std::uint8_t, 3> swatchColour(std::uint32_t windowId) const;
    void openDropDown(std::uint32_t swatchId, int x, int y);
    void closeDropDown(unsigned entry);
    void drawPreview(gui::Window& window, gui::Painter& painter);
    qor::player::FileInfo newCharacterInfo(std::u16string& name);
    qor::client::PlayerProfile profileFor(const qor::player::FileInfo& info) const;

    // Text and list helpers.
    std::string text(std::string_view key, std::string_view section = {}) const;
    // The name a new character is offered.
    std::string defaultCharacterName() const;
    std::string formatText(const std::string& key, const std::string* args, std::size_t count) const;
    static gui::Window* setEnabled(gui::Window* root, std::uint32_t id, bool enabled);
    static void markWip(gui::Window* root, std::uint32_t id);
    void showBackgroundPanel(bool shown);

    // Scripted input: the commands of --menu-clicks, in order.
    void setScript(std::vector<std::string> commands);
    // One step of the script; part of the update.
    void runScript();

    gui::WindowSet windows;
    std::filesystem::path windowFolder;
    EyeAnimation blinks;
    std::filesystem::path gameFolder;
    std::filesystem::path characterFolder;
    std::filesystem::path savesRoot;
    std::filesystem::path characterFile;
    bool soloMode = false;
    std::string soloModeName;
    bool hasCharacters = false;
    bool questCharacters = false;
    std::vector<qor::player::SaveEntry> saves;
    std::string pendingSaveName;
    const qor::things::ThingDb* thingDb = nullptr;
    void* audio = nullptr; // handed on to the cinematics once they exist
    std::optional<std::string> infoAddress;
    qor::client::PlayerProfile profile;
    bool loginSkipped = false;
    std::optional<StoredLogin> savedLogin;
    std::string joinAddress;
    std::vector<qor::player::CharacterEntry> characters;
    gui::Window* dialogWindow = nullptr;
    std::function<bool(const SDL_KeyboardEvent&)> dialogKeyHandler;
    gui::Window* dialogOwner = nullptr;
    BrowserScreen* browser = nullptr;
    Callbacks callbacks;
    std::vector<State> stateStack;
    gui::Window* background = nullptr;
    gui::Window* optionsBar = nullptr;
    gui::Window* screen = nullptr;
    std::vector<gui::Slide*> screenSlides;
    bool leaving = false;
    std::vector<std::function<void()>> deferred;
    std::uint64_t now = 0;
    // The mode lists' memory for the run: the rows last selected in each,
    // the option values changed per mode id, and the options of the mode
    // started last (the launcher hands them to the game).
    std::string lastHostCustomKey;
    std::string lastGameModesKey;
    std::map<std::string, ModeSettings> modeSettings;
    ModeSettings modeStartOptions;
    std::vector<std::string> scriptCommands; // the next first
    std::uint64_t scriptDeadline = 0;
    std::array<int, 2> mouse{};
    const qor::things::ModifierDb& modifiers;
    std::array<std::array<std::array<std::uint8_t, 3>, 32>, 3> colourTables{};
    std::int32_t selectedClass = -1;
    std::uint8_t characterClass = 0;
    gui::Window* dropDown = nullptr;
    std::uint32_t dropDownSwatch = 0;
    std::uint32_t dropDownTable = 0;
    std::uint64_t eyeClock = 0;
    std::optional<qor::client::PlayerProfile> pendingJoin;
    // The cipher keys of character files (the installed game's by default).
    qor::StockKeys playerKeys;
    // The lobby: whether the game list was reached through it, whether the
    // game finder leaves the lobby alone, the menus' own connection and
    // where it goes (no host name: nothing connects).
    bool viaLobby = false;
    bool finderLobbyOff = true;
    std::optional<qor::lobby::LobbyClient> lobby;
    bool loginPending = false;
    // 0 none, 7 the chat screen is up, 8 waiting for the lobby's game list.
    std::int32_t lobbyMode = 0;
    // What the next list request asks for: -99999 the chat channels, 37 the games.
    std::int32_t listKind = -99999;
    bool listRequested = false;
    // The player was told this server lists no games (once a login).
    bool listRefusalTold = false;
    qor::lobby::ChatModel roster;
    std::string serverText;
    std::uint32_t channelSeed = 4660;
    std::vector<StoredLogin> storedLogins;
    unsigned selectedLogin = 0;
    std::string loginName;
    std::string loginPassword; // the scrambled form sent
    int loginSlot = -1;
    // The account the lobby knows the player by (no password).
    std::string lobbyAccount;
    qor::lobby::LobbySettings lobbySettings;
    // The credits while they show (from the main menu's Credits).
    std::unique_ptr<Overlay> credits;
    // The online lobby is switched off for this run (--no-zirv), whatever
    // server the settings name.
    bool lobbyOff = false;
    // A game mode's own folder under the solo saves root, when the mode
    // screens give it one; empty: every mode saves under the root.
    std::function<std::optional<std::filesystem::path>(const std::string& mode)> modeFolder;
    // Where the menus' log lines go ("menus: ..."); SDL's log when empty.
    std::function<void(const std::string&)> log;

private:
    gui::Window* loadScreen(const char* file, gui::MessageHandler handler);
    gui::MessageHandler screenHandler(std::function<bool(gui::Window&)> onClick);
    gui::Window* findShown(std::uint32_t id);
    void sound(std::uint32_t id) const;
    void logLine(const std::string& line) const;
    void leaveTo(State state);
    void lostLinkToLogin();
    // Asks the lobby for its channels behind a waiting box.
    void requestChannelList();
    // The chat's input takes the keys unless a dialog is up.
    void focusChatInput();
    void addRosterUser(const qor::lobby::LobbyUser& user);
    // A user gone from the channel, by leaving or by a kick; `shown` is the
    // chat line that tells of it (none when empty).
    void removeRosterUser(const std::string& nick, bool self, const std::string& shown);
    void seamOnce(const char* what);
    std::vector<std::string> seamsLogged_;
};

} // namespace qorsdl
