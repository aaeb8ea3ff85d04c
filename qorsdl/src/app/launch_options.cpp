#include "qorsdl/src/app/launch_options.h"

#include "mapedit/pending_overlay.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "modes/registry/registry.h"
#include "qor/config/saved_logins.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace qorsdl {
namespace {

// A signed integer the C way: leading white space skipped, trailing text
// ignored, no number gives 0; none when it does not fit 64 bits.
std::optional<long long> readSigned(const std::string& text, int base = 10) {
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, base);
    if (errno == ERANGE)
        return std::nullopt;
    return v;
}

float readFloat(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// Hosting options make the host settings when they are absent.
HostingOptions& hosting(LaunchOptions& o) {
    if (!o.hostSettings)
        o.hostSettings.emplace();
    return *o.hostSettings;
}

std::uint32_t colourOf(const std::string& text) {
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 16);
    return static_cast<std::uint32_t>(v & 0xFFFFFFu);
}

PlayerProfile::Rgb rgbOf(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::vector<std::string> splitClicks(const std::string& value) {
    std::vector<std::string> out;
    if (value.empty())
        return out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) {
            if (start < value.size())
                out.push_back(value.substr(start));
            break;
        }
        out.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

} // namespace

std::vector<ScriptedClick> parseMouseScript(std::string value) {
    for (char& c : value)
        if (c == ';')
            c = '\n';
    std::vector<ScriptedClick> out;
    std::istringstream lines(value);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        unsigned long long due = 0;
        std::string word;
        float x = 0, y = 0;
        if (!(in >> due >> word >> x >> y))
            continue;
        std::uint32_t kind = 0;
        if (word == "down")
            kind = 1;
        else if (word == "up")
            kind = 2;
        else if (word == "rdown")
            kind = 3;
        else if (word == "rup")
            kind = 4;
        else if (word == "esc")
            kind = 5;
        else if (word == "goto")
            kind = 7;
        else if (word == "key")
            kind = 8;
        // A key entry's x is the key code: one that is no whole code in
        // range does not read.
        if (kind == 8 && !(std::isfinite(x) && x >= 0 && x <= 2147483647.0f))
            continue;
        out.push_back({static_cast<std::uint64_t>(due), kind, x, y});
    }
    return out;
}

namespace {

std::uint64_t secondsToMs(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr) * 1000.0;
    if (!(v > 0))
        return 0;
    if (v >= 1.8e19)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// A switch word of the mode registry: a mode's own, or one of its options'.
struct ModeSwitch {
    const qor::modes::ModeEntry* entry = nullptr;
    const qor::modes::ModeOption* option = nullptr;
};

ModeSwitch modeSwitch(const std::string& word) {
    if (word.size() <= 2 || !word.starts_with("--"))
        return {};
    for (const qor::modes::ModeEntry* entry : qor::modes::registry().list()) {
        if (entry->switchName == word)
            return {entry, nullptr};
        for (const qor::modes::ModeOption& option : entry->options)
            if (option.switchName == word)
                return {entry, &option};
    }
    return {};
}

} // namespace

bool isCmdWord(std::string_view word) {
    return word == "-cmd" || word == "--cmd";
}

std::optional<std::pair<std::int32_t, std::int32_t>> parseVideoMode(std::string_view text) {
    std::size_t i = 0;
    auto number = [&]() -> std::optional<std::int64_t> {
        const std::size_t start = i;
        std::int64_t v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i] - '0');
            if (v > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            ++i;
        }
        if (i == start)
            return std::nullopt;
        return v;
    };
    const auto width = number();
    if (!width)
        return std::nullopt;
    while (i < text.size() && (text[i] == 'x' || text[i] == ' '))
        ++i;
    const auto height = number();
    if (!height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return std::make_pair(static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height));
}

namespace {

// What a scan of the words finds besides the options: which words were
// read as options rather than as values, and the first of those that begins
// with '-' and is no option.
struct WordScan {
    std::vector<bool> heads;
    std::optional<std::string> unknown;
};

// The parser itself; `scan`, when given, is filled instead of the account
// being settled and logged.
LaunchOptions parseWords(Process& process, int argc, const char* const* argv,
                         const std::function<void(const std::string&)>& log, WordScan* scan) {
    LaunchOptions o;
    CommandLineValues& v = process.options;
    auto say = [&](const std::string& line) {
        if (log)
            log(line);
    };
    int i = 1;
    const auto words = [&](int at) { return std::string(argv[at] ? argv[at] : ""); };
    // The next word as a value; empty at the end of the line.
    auto value = [&]() -> std::string { return i + 1 < argc ? words(++i) : (++i, std::string()); };
    // A number for a field of [low, high]; out of range is ignored, never wrapped.
    auto bounded = [&](const std::string& name, long long low, long long high) -> std::optional<long long> {
        const std::string text = value();
        const auto n = readSigned(text);
        if (!n || *n < low || *n > high) {
            say(fmt::format("{} {}: out of range, ignored", name, text));
            return std::nullopt;
        }
        return n;
    };

    for (; i < argc; ++i) {
        const std::string w = words(i);
        if (scan)
            scan->heads[static_cast<std::size_t>(i)] = true;
        // Start mode and hosting.
        if (w == "--host") {
            hosting(o).map = value();
        } else if (w == "--solo") {
            HostingOptions& h = hosting(o);
            h.solo = true;
            if (h.map == "Estate")
                h.map.clear();
        } else if (w == "--host-coop") {
            HostingOptions& h = hosting(o);
            h.solo = true;
            h.mod = "coop";
            v.modeToConfigure = "coop";
            if (h.map == "Estate")
                h.map.clear();
        } else if (w == "--host-quest") {
            HostingOptions& h = hosting(o);
            h.quest = true;
            h.map = "So_Druid";
            v.questGame = true;
        } else if (w == "--host-delve") {
            hosting(o).mod = "delve";
        } else if (const ModeSwitch found = modeSwitch(w); found.entry) {
            if (!found.option) {
                hosting(o).mod = found.entry->id;
            } else {
                const bool toggle = found.option->kind == qor::modes::ModeOption::Toggle;
                hosting(o).modeOptions[found.option->key] = toggle ? std::string() : value();
            }
        } else if (w == "--begin-run") {
            hosting(o).beginRun = true;
        } else if (w == "--host-mod") {
            hosting(o).mod = value();
        } else if (w == "--host-mode") {
            const std::string m = value();
            hosting(o).modeFlags = m == "ctf"           ? 0x20
                                   : m == "kotr"        ? 0x10
                                   : m == "flagball"    ? 0x40
                                   : m == "elimination" ? 0x400
                                                        : 0x100;
        } else if (w == "--host-port") {
            HostingOptions& h = hosting(o);
            if (auto n = bounded(w, 0, 65535))
                h.port = static_cast<std::uint16_t>(*n);
        } else if (w == "--host-name") {
            hosting(o).serverName = value();
        } else if (w == "--host-time") {
            HostingOptions& h = hosting(o);
            if (auto n = bounded(w, 0, 255))
                h.timeLimit = static_cast<std::uint8_t>(*n);
        } else if (w == "--host-lessons") {
            HostingOptions& h = hosting(o);
            if (auto n = bounded(w, 0, 65535))
                h.lessons = static_cast<std::uint16_t>(*n);
        } else if (w == "--host-teams") {
            hosting(o).teams = true;
        } else if (w == "--host-sysop") {
            hosting(o).sysopPassword = value();
        } else if (w == "--host-bots") {
            hosting(o);
            // Saturating: a count beyond 64 bits is still "too many" or "none".
            o.hostBots =
                static_cast<std::int32_t>(std::clamp<long long>(std::strtoll(value().c_str(), nullptr, 10), 0, 31));
        } else if (w == "--host-map-over-mode") {
            hosting(o).mapOverMode = true;
        } else if (w == "--dedicated") {
            o.dedicated = true;
        } else if (w == "--host-loopback") {
            v.loopback = true;
        } else if (w == "--private-test") {
            v.privateTest = true;
            v.loopback = true;
        } else if (w == "--menu-host-port") {
            if (auto n = bounded(w, 0, 65535))
                v.menuHostPort = static_cast<std::uint16_t>(*n);
        } else if (w == "--connect") {
            o.connectAddress = value();
        } else if (w == "--map") {
            o.map = value();
            o.showMap = true;
        } else if (w == "--at") {
            const float x = readFloat(value());
            const float y = readFloat(value());
            process.camera = {x, y};
            o.cameraGiven = true;
        } else if (w == "--zoom") {
            process.zoom = clampZoom(readFloat(value()));
        } else if (w == "--browse") {
            o.browse = true;
        } else if (w == "--server") {
            o.servers.push_back(value());
        } else if (w == "--no-zirv") {
            o.zirv = false;
        } else if (w == "--no-lan") {
            o.lan = false;
        } else if (w == "--startup") {
            o.startup = true;
        } else if (w == "--movie") {
            o.movie = value();
        } else if (w == "--no-movies") {
            o.noMovies = true;
        } else if (w == "--no-hd-movies") {
            o.noHdMovies = true;
        } else if (w == "--hd-dir") {
            o.hdMovieDir = value();
        } else if (w == "--map-picture") {
            o.mapPictureMap = value();
            o.mapPictureFile = value();
        } else if (w == "--map-cache") {
            o.mapCacheDir = value();
        }
        // Map editor and edit sessions.
        else if (w == "--map-editor") {
            v.openEditor = true;
            if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-')
                o.editorFile = words(++i);
        } else if (w == "--editor-user-dir") {
            v.editorUserDir = value();
        } else if (w == "--editor-maps-dir") {
            v.editorMapsDir = value();
        } else if (w == "--editor-run") {
            v.editorRun = value();
        } else if (w == "--host-edit") {
            o.hostEditMap = value();
        } else if (w == "--host-edit-mod") {
            o.hostEditMod = value();
        } else if (w == "--host-edit-menus") {
            o.hostEditMenus = true;
        } else if (w == "--session-editor") {
            v.sessionEditor = true;
        } else if (w == "--session-leave-after") {
            v.sessionLeaveAfterMs = secondsToMs(value());
        } else if (w == "--pending-view") {
            if (auto p = qor::mapedit::parsePendingView(value()))
                o.pendingView = p;
        } else if (w == "--playtest-return") {
            v.playtestReturnMs = secondsToMs(value());
        } else if (w == "--start-at") {
            float x = 0, y = 0;
            if (std::sscanf(value().c_str(), "%f,%f", &x, &y) == 2)
                v.startAt = std::make_pair(x, y);
        }
        // Folders and files.
        else if (w == "--game-dir") {
            process.gameDir = value();
            o.gameDirGiven = true;
        } else if (w == "--mods-dir") {
            if (i + 1 < argc)
                ++i;
        } else if (w == "--save-dir") {
            o.saveDir = value();
        } else if (w == "--image-pack") {
            process.hdPackPath = value();
        } else if (w == "--plr") {
            v.playerFile = value();
        } else if (w == "--log") {
            value();
        } else if (isCmdWord(w)) {
        }
        // Player.
        else if (w == "--name") {
            o.profile.name = value();
            o.profile.nameGiven = true;
        } else if (w == "--class") {
            const std::string c = value();
            o.profile.playerClass = c == "wizard" ? 1 : c == "conjurer" ? 2 : 0;
        } else if (w == "--hair") {
            const auto rgb = rgbOf(colourOf(value()));
            for (int k : {0, 2, 3, 4})
                o.profile.colours[static_cast<std::size_t>(k)] = rgb;
        } else if (w == "--skin") {
            o.profile.colours[1] = rgbOf(colourOf(value()));
        } else if (w == "--account") {
            o.profile.account = value();
        } else if (w == "--quest") {
            o.profile.quest = true;
        } else if (w == "--team") {
            if (auto n = bounded(w, 0, 0xFFFFFFFFll))
                v.team = static_cast<std::uint32_t>(*n);
        } else if (w == "--ask-password") {
            v.askPassword = value();
        }
        // Display and renderer.
        else if (w == "--size") {
            const std::string s = value();
            if (auto n = readSigned(s);
                n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max())
                o.windowWidth = static_cast<std::int32_t>(*n);
            if (const auto x = s.find('x'); x != std::string::npos)
                if (auto n = readSigned(s.substr(x + 1)); n && *n >= std::numeric_limits<std::int32_t>::min() &&
                                                          *n <= std::numeric_limits<std::int32_t>::max())
                    o.windowHeight = static_cast<std::int32_t>(*n);
        } else if (w == "--display") {
            const std::string d = value();
            o.display = d == "fullscreen" ? 2u : d == "borderless" ? 1u : 0u;
        } else if (w == "--vsync") {
            o.vsync = true;
        } else if (w == "--no-vsync") {
            o.vsync = false;
        } else if (w == "--gpu") {
            o.gpu = true;
        } else if (w == "--no-gpu") {
            o.gpu = false;
        } else if (w == "--gpu-driver") {
            o.gpu = true;
            o.gpuDriver = value();
        } else if (w == "--video-mode") {
            o.videoMode = parseVideoMode(value());
        } else if (w == "--video-size") {
            if (auto n = bounded(w, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
                o.videoSize = static_cast<std::int32_t>(*n);
        } else if (w == "--smoothing") {
            const std::string s = value();
            o.smoothing = s == "network" ? 2u : s == "movement" ? 1u : s == "lock30" ? 3u : 0u;
        } else if (w == "--no-smooth-motion") {
            o.noSmoothMotion = true;
        } else if (w == "--no-smooth-scrolling") {
            o.noSmoothScrolling = true;
        } else if (w == "--predict-movement") {
            o.predictMovement = true;
        } else if (w == "--no-predict-movement") {
            o.predictMovement = false;
        } else if (w == "--other-units") {
            const std::string u = value();
            o.otherUnits = u == "ahead" ? 2u : u == "newest" ? 1u : 0u;
        } else if (w == "--bloom") {
            float b = readFloat(value());
            b = std::isnan(b) ? 0.0f : std::clamp(b, 0.0f, 1.0f);
            o.bloom = b;
            if (b <= 0)
                o.noBloom = true;
        } else if (w == "--no-bloom") {
            o.noBloom = true;
        } else if (w == "--stock-effects") {
            o.stockEffects = true;
        } else if (w == "--grid-light") {
            o.gridLight = true;
        } else if (w == "--hd-images") {
            o.hdImages = true;
        } else if (w == "--hd-decode-sync") {
            v.hdDecodeSync = true;
        } else if (w == "--hd-placeholders") {
            v.hdPlaceholders = true;
        } else if (w == "--no-fps") {
            v.noFps = true;
        } else if (w == "--3d") {
            v.view3d = true;
        } else if (w == "--3d-look") {
            const float a = readFloat(value());
            const float b = readFloat(value());
            v.look3d = std::make_pair(a, b);
        } else if (w == "--sight") {
            process.sightOn = true;
            process.sightSet = true;
        } else if (w == "--show-map") {
            v.showMapOverlay = true;
        }
        // Sound.
        else if (w == "--no-audio") {
            o.noAudio = true;
        } else if (w == "--audio-capture") {
            o.audioCapture = value();
        } else if (w == "--audio-log") {
            o.audioLog = true;
        }
        // Automation and tests.
        else if (w == "--frames") {
            if (auto n = readSigned(value()))
                process.frameLimit = *n;
        } else if (w == "--screenshot") {
            process.screenshotPath = value();
        } else if (w == "--shot-after") {
            const float s = readFloat(value());
            process.shotAfterSeconds = std::isnan(s) ? 0.0f : s;
        } else if (w == "--frame-stats") {
            process.frameStats = true;
        } else if (w == "--menu-clicks") {
            o.menuClicks = splitClicks(value());
        } else if (w == "--mouse") {
            const float x = readFloat(value());
            const float y = readFloat(value());
            process.testPoint = std::array<float, 2>{x, y};
        } else if (w == "--mouse-script") {
            v.mouseScript = parseMouseScript(value());
        } else if (w == "--console") {
            v.console = value();
        } else if (w == "--chat-test") {
            v.chatTest = value();
            v.testPlayer = true;
        } else if (w == "--hold-move") {
            v.holdMove = true;
            v.testPlayer = true;
        } else if (w == "--cast-test") {
            if (auto n = bounded(w, 0, 0xFFFFFFFFll))
                v.castTest = static_cast<std::uint32_t>(*n);
            v.testPlayer = true;
        } else if (w == "--goto") {
            const auto x = readSigned(value());
            const auto y = readSigned(value());
            auto fit = [](std::optional<long long> n) {
                return static_cast<std::int32_t>(std::clamp<long long>(
                    n.value_or(0), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
            };
            v.gotoPoint = std::make_pair(fit(x), fit(y));
            v.testPlayer = true;
        } else if (w == "--spawn") {
            v.testPlayer = true;
        } else if (w == "--pickup-test") {
            v.pickupTest = true;
            v.testPlayer = true;
        } else if (w == "--drop-equipped") {
            v.dropEquipped = true;
        } else if (w == "--award-test") {
            if (auto n = bounded(w, 0, 0xFFFFFFFFll))
                v.awardTest = static_cast<std::uint32_t>(*n);
        } else if (w == "--award-flight") {
            v.awardFlight = true;
        } else if (w == "--all-spell-sets") {
            v.allSpellSets = true;
        } else if (w == "--open-inventory") {
            v.openInventory = true;
        } else if (w == "--open-book") {
            v.openBook = -1;
            if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                const auto n = readSigned(words(++i));
                v.openBook = n && *n <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(*n) : -1;
            }
        } else if (w == "--quit-menu") {
            v.quitMenu = true;
        } else if (w == "--server-options") {
            v.serverOptions = true;
        } else if (w == "--server-options-page") {
            v.serverOptions = true;
            if (auto n = bounded(w, 0, 0xFFFFFFFFll))
                v.serverOptionsPage = static_cast<std::uint32_t>(*n);
        } else if (w == "--no-motd") {
            v.noMotd = true;
        } else if (w == "--trace-self") {
            v.traceSelf = true;
        } else if (w == "--fx-demo") {
            v.fxDemo = true;
        } else if (w == "--fx-demo-only") {
            v.fxDemo = true;
            // The group name; another option in its place leaves it empty (all groups).
            if (i + 1 < argc && argv[i + 1] && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                v.fxDemoOnly = value();
        } else if (w == "--fake-shop") {
            v.fakeScreen = 1;
        } else if (w == "--fake-dialog") {
            v.fakeScreen = 2;
        } else if (w == "--fake-sell") {
            v.fakeScreen = 3;
        } else if (w == "--fake-quest-keys") {
            v.fakeScreen = 7;
        } else if (w == "--fake-game-over") {
            v.fakeScreen = 8;
        } else if (w == "--fake-dialog-text") {
            v.fakeScreen = 2;
            v.fakeDialogText = value();
        } else if (isModeSwitch(w)) {
            v.fakeScreen = 100;
            v.modeSwitch = w;
        } else if (scan && !scan->unknown && w.starts_with('-')) {
            scan->unknown = w;
        }
        // Any other word is skipped.
    }
    if (scan)
        return o;

    if (o.profile.account.empty()) {
        const auto logins = qor::savedAccountNames();
        if (!logins.empty())
            o.profile.account = logins.front();
    }
    say(fmt::format("account: {}", o.profile.account.empty() ? "(none: no saved online login)" : o.profile.account));
    return o;
}

} // namespace

LaunchOptions parseCommandLine(Process& process, int argc, const char* const* argv,
                               const std::function<void(const std::string&)>& log) {
    return parseWords(process, argc, argv, log, nullptr);
}

namespace {

WordScan scanWords(int argc, const char* const* argv) {
    WordScan scan;
    scan.heads.assign(static_cast<std::size_t>(std::max(argc, 0)), false);
    if (argc < 2 || !argv)
        return scan;
    Process scratch;
    parseWords(scratch, argc, argv, {}, &scan);
    return scan;
}

} // namespace

std::vector<bool> optionWords(int argc, const char* const* argv) {
    return scanWords(argc, argv).heads;
}

std::optional<std::string> unknownOption(int argc, const char* const* argv) {
    return scanWords(argc, argv).unknown;
}

std::optional<std::string> optionValue(int argc, const char* const* argv, std::string_view option) {
    const std::vector<bool> heads = optionWords(argc, argv);
    std::optional<std::string> found;
    for (int i = 1; i + 1 < argc; ++i)
        if (heads[static_cast<std::size_t>(i)] && argv[i] && option == argv[i])
            found = argv[i + 1] ? argv[i + 1] : "";
    return found;
}

} // namespace qorsdl
