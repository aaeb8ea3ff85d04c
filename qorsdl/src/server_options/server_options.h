#pragma once

// The hosting player's settings window over the running game: the stock
// "servopts.wnd" with its general and server pages, a bots page built in
// code, the advanced rules pages, the server page's dialogs and notices. It
// never touches the game host: every read and every change goes through the
// function members of Callbacks, each of which may be empty (its feature is
// then off). Work that closes or rebuilds windows is queued from the message
// handlers and runs at the start of the next update. Main thread only.

#include "qorsdl/src/gui/window_set.h"

#include "server/host/host_settings.h"
#include "server/host/rules_files.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

class ServerOptions {
public:
    using ServerSettings = qor::server::ServerSettings;
    using SettingsWindow = qor::server::SettingsWindow;
    using SettingsEdit = qor::server::SettingsEdit;
    using HostSwitches = qor::server::HostSwitches;
    using AccessSettings = qor::server::AccessSettings;
    using TeamState = qor::server::TeamsView;
    using RuleSet = qor::server::RuleSet;

    // Mode flags of the game types.
    static constexpr std::uint32_t kKotr = 0x10, kCtf = 0x20, kFlagball = 0x40, kChat = 0x80, kArena = 0x100,
                                   kHighlander = 0x400, kQuest = 0x1000;
    // The mode bits that name a game type.
    static constexpr std::uint32_t kTypeBits = 0x17F0;
    // Sounds: a click in the window, closing it with its key.
    static constexpr std::uint32_t kSoundClick = 766, kSoundClose = 231;
    // Periodic refreshes of the bots and server pages.
    static constexpr std::uint64_t kRefreshMs = 500;
    // Notice buttons: a plain notice (4001), a question (4007 and 4006).
    static constexpr unsigned kNoticePlain = 0x21, kNoticeQuestion = 0x38;

    // The program's own bots: asked-for counts by class (warriors, wizards,
    // conjurers), the difficulty range (0 easy, 1 medium, 2 hard), how many
    // are in the game, how many fit, and their names.
    struct BotStatus {
        std::array<int, 3> counts{};
        int easiest = 1;
        int hardest = 1;
        int inGame = 0;
        int maximum = 0;
        std::vector<std::string> names;
    };

    // One map the host can run.
    struct MapEntry {
        std::string name;
        std::uint32_t modeFlags = 0;
        int minPlayers = 0;
        int maxPlayers = 0;
    };

    // An empty member switches its feature off; every caller tests it first.
    struct Callbacks {
        std::function<ServerSettings()> hostSettings;
        std::function<std::vector<MapEntry>()> mapList;
        std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t modeFlags)> modeLimits;
        std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t modeFlags)> defaultLimits;
        std::function<void(const ServerSettings&)> startGame;
        std::function<void(const std::string&)> setGameName;
        std::function<std::string()> chatMapName;
        std::function<BotStatus()> botStatus;
        std::function<void(const std::array<int, 3>& counts, int easiest, int hardest)> setBots;
        std::function<HostSwitches()> hostSwitches;
        std::function<void(const HostSwitches&)> setHostSwitches;
        std::function<TeamState()> teamState;
        std::function<void(int which, bool on)> setTeamSwitch;
        std::function<void()> reassignTeams;
        std::function<void(const std::vector<std::string>& names, std::uint8_t team)> movePlayersToTeam;
        std::function<void(std::uint8_t team)> joinTeam;
        std::function<void(std::uint8_t team, const std::string& name)> renameTeam;
        std::function<AccessSettings()> accessSettings;
        std::function<void(const AccessSettings&)> setAccessSettings;
        std::function<std::vector<std::string>()> banList;
        std::function<void(const std::string& name, bool accessList)> addListedName;
        std::function<void(std::uint64_t index, bool accessList)> removeListedName;
        std::function<void(const std::vector<std::string>& names, bool ban)> kickPlayers;
        std::function<std::uint16_t()> localPlayerId;
        std::function<RuleSet(const std::string& map, std::uint32_t modeFlags, const std::optional<std::string>& file)>
            mapRules;
        std::function<std::optional<RuleSet>()> onlineRules;
        std::function<std::vector<std::string>(const std::string& map)> rulesFiles;
        // True when the file was written.
        std::function<bool(const std::string& map, const std::string& name, const RuleSet&, std::uint32_t modeFlags)>
            saveRulesFile;
        std::function<void(const std::string& map, const std::string& name)> deleteRulesFile;
        const qor::things::ThingDb* things = nullptr;
        std::function<void(const SettingsWindow&)> windowOpened;
        std::function<void(const SettingsWindow&)> windowChanged;
        std::function<void()> windowClosed;
        std::function<void(const SettingsEdit&)> editSettings;
        std::function<void(const SettingsWindow&)> windowCommitted;
        std::function<std::optional<std::string>()> specialModeName;
    };

    ServerOptions(gui::Resources resources, std::filesystem::path folder, Callbacks callbacks);
    ~ServerOptions();
    ServerOptions(const ServerOptions&) = delete;
    ServerOptions& operator=(const ServerOptions&) = delete;

    // ---- The object, the main window and starting the game ----
    bool isOpen() const { return mainWindow != nullptr; }
    // Where the open window stands on an output of that size; none while
    // closed.
    std::optional<SDL_FRect> screenRect(int outputWidth, int outputHeight) const;
    // Reading "servopts.wnd" fails with its error; the options stay closed.
    void open();
    void close();
    void toggle();
    // Once a frame (SDL's milliseconds).
    void update(std::uint64_t now);
    // While open, before the game's own keys; true: consumed.
    bool handleEvent(SDL_Window* window, const SDL_Event& event, int outputWidth, int outputHeight);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    void runDeferred();
    // The message handler of the whole main window tree.
    bool onMessage(gui::Window& control, int message);
    SettingsWindow windowState() const;
    void applyEdit(const SettingsEdit& edit);
    void go();
    // A string-table text: the key, else "guiserv.c:" + key, else the key.
    std::string text(std::string_view key) const;
    // Each '%' with a character after it, with that character, becomes the
    // next of the strings.
    static std::string formatText(std::string_view text, const std::vector<std::string>& strings);
    // The control of the main window with that id; null when closed or absent.
    gui::Window* control(std::uint32_t id) const;
    // The leading base-10 number of an entry's text; 0 without one.
    static long long entryNumber(std::u16string_view text);

    // ---- Notices ----
    void openNotice(const std::string& title, const std::string& message, unsigned buttons,
                    std::function<void()> onConfirm);
    void closeNotice();

    // ---- The general page ----
    std::string gameTypeName(std::uint32_t flags) const;
    // The game type whose name that is; none for another text.
    std::optional<std::uint32_t> gameTypeNamed(std::string_view name) const;
    // The game types the type list offers, in its row order.
    static std::vector<std::uint32_t> offeredGameTypes();
    void fitGameTypeList();
    void showGameTypeList(bool show);
    void chooseGameType(int row, const std::vector<std::uint32_t>& flags);
    void fillMapList();
    void scrollMapList(int top);
    std::string selectedMap() const;
    void loadMapRules();
    void showLimits();
    void loadLimits();
    void applyLimit(std::uint32_t entryId);
    void applyGameName();
    void refreshTexts();
    void lockForMode();
    void setEnabledTree(gui::Window* window, bool on);
    void lockTree(gui::Window* window);

    // ---- Pages and the bots page ----
    void addBotsPage(gui::WindowDesc& description);
    void setupBots();
    void refreshBots();
    void changeBots(int botClass, int delta);
    void cycleDifficulty(bool hardest);
    void showPage(int page);

    // ---- The server page and its switches ----
    void addServerPages(gui::WindowDesc& description);
    void setupServerPage();
    void refreshSwitches();
    void showServerPage(bool shown);
    void selectServerSubPage(int page);
    void showTab(int n);
    void lockServerPage();
    bool onServerMessage(gui::Window& control, int message);

    // ---- Access, bans and players ----
    void fillAccessPage();
    void commitAccessEntries();
    void refreshNameLists();
    // With the host's teams as just read, else reading them anew.
    void refreshPlayerButtons(const TeamState* teams = nullptr);
    void showNameList(bool accessList);
    void refillKeepingMarks(gui::Window* list, const std::vector<std::string>& names);

    // ---- Teams and the rename dialog ----
    void refreshTeamOptions();
    void prepareTeamsPage();
    void refreshTeams();
    void refreshTeamButtons();
    void openRename();
    bool onRename(gui::Window& control, int message);
    void applyRename(bool ok, std::string name);
    void closeRename();

    // ---- The advanced server dialog ----
    void openAdvServ();
    bool onAdvServ(gui::Window& control, int message);
    void commitCompensationValue();
    void closeAdvServ();

    // ---- The advanced rules page and rules files ----
    void openAdvanced();
    void closeAdvanced();
    void showAdvancedPage(int index);
    void commitRules();
    bool onAdvanced(gui::Window& control, int message);
    bool onRulesPage(gui::Window& control, int message);
    void fillRulesList();
    void refreshRulesButtons();
    void saveRules(const std::string& name);
    int visibleRows(const gui::Window& list) const;
    void scrollListTo(gui::Window& list, int top);

    // ---- Spell, weapon and armour restriction pages ----
    void fillSpellList();
    void refreshSpellChecks();
    int spellOfItem(const std::string& rowText) const;
    bool onSpellPage(gui::Window& control, int message);
    void fillObjectList(bool armour);
    void refreshObjectChecks();
    bool onObjectPage(gui::Window& control, int message);
    void notAllowedOnline();
    void wallNotAllowed();

    // ---- State ----
    std::optional<std::string> modeName;
    gui::Window* advancedPage = nullptr;
    gui::Window* notice = nullptr;
    int advancedPageIndex = 0;
    bool armourShown = false;
    RuleSet loadedRules;
    RuleSet editedRules;
    gui::WindowSet windows;
    std::filesystem::path folder;
    Callbacks callbacks;
    SDL_Window* eventWindow = nullptr;
    gui::Window* mainWindow = nullptr;
    ServerSettings settings;
    std::uint32_t flagsAtOpen = 0;
    bool chatGame = false;
    bool botsPageShown = false;
    gui::Window* advServDialog = nullptr;
    gui::Window* renameDialog = nullptr;
    int serverSubPage = -1;
    std::uint64_t serverRefreshTime = 0;
    bool accessListShown = false;
    BotStatus lastBotStatus;
    std::uint64_t botsRefreshTime = 0;
    std::vector<MapEntry> mapEntries;
    std::vector<std::string> mapNames;
    std::vector<std::function<void()>> deferred;

private:
    // The handler every window of a tree with children gets.
    gui::MessageHandler handlerFor(std::function<bool(gui::Window&, int)> handler);
    void giveHandler(gui::Window& root, const gui::MessageHandler& handler);
    void playSound(std::uint32_t id) const;
    // The message dialog "dlg.wnd" over the other windows, centred, with that
    // handler; null when the file is missing or broken.
    gui::Window* openMessageDialog(const gui::MessageHandler& handler);
    // The notice's click, then its deferred answer.
    bool onNotice(gui::Window& control, int message, const std::function<void()>& onConfirm);
    void answerNotice(const std::function<void()>& onConfirm);
    // General-page clicks.
    void mapRowChosen();
    void chatBoxClicked(gui::Window& box);
    void restoreDefaults();
    void allBotsLeave();
    // Stops or starts keyboard text input on the event's window.
    void setTextInput(bool on);

    // ---- The server page ----
    // Clicks of the access and teams sub-pages; false for other controls.
    bool onAccessClick(gui::Window& control);
    bool onTeamClick(gui::Window& control);
    // Closes a dialog or page over the window (the advanced server dialog,
    // the rename dialog, the advanced rules page) and forgets it.
    void closeServerDialog(gui::Window*& dialog);
};

} // namespace qorsdl
