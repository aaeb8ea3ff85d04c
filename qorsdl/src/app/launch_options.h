#pragma once

// The command line of qorcore: the start-up's own record of options and the
// parser that fills it and the options that live in the application.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorsdl {

struct Process;

// What the command line asks of a game hosted in the program (its hosting
// options fill it; the local host is made from HostSettings).
struct HostingOptions {
    std::string map = "Estate";
    std::uint16_t port = 18590;
    std::string serverName = "qorsdl";
    std::uint32_t modeFlags = 0x100; // deathmatch
    bool solo = false;
    bool quest = false;
    std::string mod;
    std::uint8_t timeLimit = 0;
    std::uint16_t lessons = 0;
    bool teams = false;
    std::string sysopPassword;
    bool mapOverMode = false;
    bool loopbackOnly = false;
    bool beginRun = false;
    // The hosted mode's options by key, as its switches gave them.
    std::map<std::string, std::string> modeOptions;
};

// The local player's profile as the join carries it.
struct PlayerProfile {
    using Rgb = std::array<std::uint8_t, 3>;
    std::string name = "QoRPlayer";
    bool nameGiven = false;        // by --name: a --plr character's own name yields
    std::uint32_t playerClass = 0; // 0 warrior, 1 wizard, 2 conjurer
    // Hair, skin, and three more hair colours.
    std::array<Rgb, 5> colours{Rgb{0x5A, 0x3A, 0x1E}, Rgb{0xE0, 0xAC, 0x88}, Rgb{0x5A, 0x3A, 0x1E},
                               Rgb{0x5A, 0x3A, 0x1E}, Rgb{0x5A, 0x3A, 0x1E}};
    std::string account;
    bool quest = false;
};

struct LaunchOptions {
    bool gameDirGiven = false;
    std::string map = "Estate";
    std::string connectAddress;
    PlayerProfile profile;
    std::filesystem::path mapCacheDir = "qorsdl_maps";
    std::string mapPictureMap;
    std::filesystem::path mapPictureFile;
    std::int32_t windowWidth = 1280;
    std::int32_t windowHeight = 800;
    bool cameraGiven = false;
    bool showMap = false;
    bool browse = false;
    std::string editorFile;
    std::string hostEditMap;
    std::string hostEditMod;
    bool hostEditMenus = false;
    std::vector<std::string> menuClicks;
    bool noMovies = false;
    bool noHdMovies = false;
    std::string movie;
    bool startup = false;
    std::filesystem::path hdMovieDir;
    std::filesystem::path saveDir;
    bool gpu = true;
    std::string gpuDriver;
    bool stockEffects = false;
    bool noBloom = false;
    std::optional<std::uint32_t> smoothing;
    std::optional<std::uint32_t> display;
    std::optional<bool> vsync;
    bool noSmoothMotion = false;
    std::optional<bool> predictMovement;
    bool noSmoothScrolling = false;
    std::optional<std::uint32_t> otherUnits;
    bool hdImages = false;
    bool noAudio = false;
    std::string audioCapture;
    bool audioLog = false;
    bool gridLight = false;
    float bloom = 0.2f;
    std::optional<std::pair<std::int32_t, std::int32_t>> videoMode;
    std::optional<std::int32_t> videoSize;
    bool zirv = true;
    bool lan = true;
    std::vector<std::string> servers;
    std::optional<HostingOptions> hostSettings;
    std::int32_t hostBots = 0;
    // Host with no window and no player here.
    bool dedicated = false;
    std::optional<std::uint8_t> pendingView;
};

// One scripted pointer action of --mouse-script.
struct ScriptedClick {
    std::uint64_t due = 0;
    std::uint32_t kind = 0;
    float x = 0;
    float y = 0;
    bool operator==(const ScriptedClick&) const = default;
};

// The entries of --mouse-script ("time word x y", ";" between entries), in
// script order; an entry that does not read is skipped.
std::vector<ScriptedClick> parseMouseScript(std::string value);

// The options the command line stores in the application rather than in
// the start-up's record.
struct CommandLineValues {
    bool questGame = false;
    std::string modeToConfigure;
    bool loopback = false;
    bool privateTest = false;
    std::uint16_t menuHostPort = 0;
    bool openEditor = false;
    std::filesystem::path editorUserDir;
    std::filesystem::path editorMapsDir;
    std::string editorRun;
    bool sessionEditor = false;
    std::uint64_t sessionLeaveAfterMs = 0;
    std::uint64_t playtestReturnMs = 0;
    std::optional<std::pair<float, float>> startAt;
    std::filesystem::path playerFile;
    std::uint32_t team = 0;
    std::optional<std::string> askPassword;
    bool hdDecodeSync = false;
    bool hdPlaceholders = false;
    bool noFps = false;
    bool view3d = false;
    std::optional<std::pair<float, float>> look3d;
    bool showMapOverlay = false;
    std::vector<ScriptedClick> mouseScript;
    std::string console;
    std::string chatTest;
    bool holdMove = false;
    std::optional<std::uint32_t> castTest;
    std::optional<std::pair<std::int32_t, std::int32_t>> gotoPoint;
    bool testPlayer = false;
    bool pickupTest = false;
    bool dropEquipped = false;
    std::optional<std::uint32_t> awardTest;
    bool awardFlight = false;
    bool allSpellSets = false;
    bool openInventory = false;
    std::optional<std::int32_t> openBook; // -1: no page
    bool quitMenu = false;
    bool serverOptions = false;
    std::uint32_t serverOptionsPage = 0;
    bool noMotd = false;
    bool traceSelf = false;
    bool fxDemo = false;
    std::string fxDemoOnly;
    std::uint32_t fakeScreen = 0;
    std::string fakeDialogText;
    std::string modeSwitch;
};

// "-cmd" and "--cmd".
bool isCmdWord(std::string_view word);

// Width and height from "1024x768", "1024 768" or "1024 768 16"; none for
// anything else or a zero.
std::optional<std::pair<std::int32_t, std::int32_t>> parseVideoMode(std::string_view text);

// Which words the parser reads as options (true) rather than as values or
// the program's name, by index.
std::vector<bool> optionWords(int argc, const char* const* argv);
// The value after the last use of an option, only where the word is an
// option: a player named "--log" stays a name. None without it.
std::optional<std::string> optionValue(int argc, const char* const* argv, std::string_view option);

// The first word read as an option (not as an option's value) that begins
// with '-' and is no option of the program nor a switch of a registered
// mode or mode screen; none when there is no such word. Start-up refuses
// the command line with it.
std::optional<std::string> unknownOption(int argc, const char* const* argv);

// The words after argv[0], left to right; unknown words are skipped (start-up
// has refused those that look like options). Logs through `log` (printf-free
// lines).
LaunchOptions parseCommandLine(Process& process, int argc, const char* const* argv,
                               const std::function<void(const std::string&)>& log);

} // namespace qorsdl
