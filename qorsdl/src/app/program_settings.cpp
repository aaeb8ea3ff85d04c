#include "qorsdl/src/app/program_settings.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <system_error>

namespace qorsdl {

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max() + 1ll;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(v * 10 + (text[i] - '0'), kLimit); // saturates: a huge number reads as huge, not wrapped
    return negative ? -v : v;
}

namespace {

// A text value: the spaces, tabs and carriage return around it dropped.
std::string trimmedValue(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

ProgramSettings parseProgramSettings(std::string_view text) {
    ProgramSettings s;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string key;
        for (char c : line.substr(0, eq))
            if (c != ' ' && c != '\t')
                key.push_back(c);
        const std::int64_t n = leadingInteger(line.substr(eq + 1));
        const bool on = n != 0;
        auto clamp = [&](std::int64_t low, std::int64_t high) {
            return static_cast<std::int32_t>(std::clamp(n, low, high));
        };
        if (key == "FrameRate")
            s.frameRate = on;
        else if (key == "Bloom")
            s.bloom = on;
        else if (key == "PerPixelLight")
            s.perPixelLight = on;
        else if (key == "SmoothEffects")
            s.smoothEffects = on;
        else if (key == "HDSpellFX")
            s.hdSpellFx = on;
        else if (key == "Smoothing")
            s.smoothing = clamp(0, 3);
        else if (key == "HDImages")
            s.hdImages = on;
        else if (key == "Gamma")
            s.gamma = n > 10 ? 10 : n <= 0 ? 1 : static_cast<std::int32_t>(n);
        else if (key == "MouseAccel")
            s.mouseAccel = on;
        else if (key == "MouseSpeed")
            s.mouseSpeed = clamp(25, 300);
        else if (key == "MouseSpeed3D")
            s.mouseSpeed3D = clamp(25, 300);
        else if (key == "KillFeed")
            s.killFeed = on;
        else if (key == "Display")
            s.display = clamp(0, 2);
        else if (key == "VSync")
            s.vsync = on;
        else if (key == "ServerUpdateRate")
            s.serverUpdateRate = n <= 29 ? 30 : static_cast<std::int32_t>(std::min<std::int64_t>(n / 30, 4) * 30);
        else if (key == "ServerMapVote")
            s.serverMapVote = on;
        else if (key == "ExactMaths")
            s.exactMaths = on;
        else if (key == "PendingChanges")
            s.pendingChanges = clamp(0, 2);
        else if (key == "WeatherEffects")
            s.weatherEffects = clamp(0, 2);
        else if (key == "Tips")
            s.tips = on;
        else if (key == "SoundEffects")
            s.soundEffects = on;
        else if (key == "Dialog")
            s.dialog = on;
        else if (key == "Music")
            s.music = on;
        else if (key == "LobbyServer")
            s.lobbyServer = trimmedValue(line.substr(eq + 1));
        else if (key == "LeaderboardSite")
            s.leaderboardSite = trimmedValue(line.substr(eq + 1));
        if (end == text.size())
            break;
    }
    return s;
}

std::string formatProgramSettings(const ProgramSettings& s) {
    auto b = [](bool v) { return v ? 1 : 0; };
    std::string text = fmt::format(
        "FrameRate = {}\nBloom = {}\nPerPixelLight = {}\nSmoothEffects = {}\nHDSpellFX = {}\n"
        "Smoothing = {}\nHDImages = {}\nGamma = {}\nMouseAccel = {}\nMouseSpeed = {}\n"
        "MouseSpeed3D = {}\nKillFeed = {}\nDisplay = {}\nVSync = {}\nServerUpdateRate = {}\n"
        "ServerMapVote = {}\nExactMaths = {}\nPendingChanges = {}\nWeatherEffects = {}\n",
        b(s.frameRate), b(s.bloom), b(s.perPixelLight), b(s.smoothEffects), b(s.hdSpellFx), s.smoothing, b(s.hdImages),
        s.gamma, b(s.mouseAccel), s.mouseSpeed, s.mouseSpeed3D, b(s.killFeed), s.display, b(s.vsync),
        s.serverUpdateRate, b(s.serverMapVote), b(s.exactMaths), s.pendingChanges, s.weatherEffects);
    // The settings kept beside the nineteen: a file of defaults holds none.
    const ProgramSettings defaults;
    const auto flag = [&](const char* key, bool value, bool byDefault) {
        if (value != byDefault)
            text += fmt::format("{} = {}\n", key, b(value));
    };
    flag("Tips", s.tips, defaults.tips);
    flag("SoundEffects", s.soundEffects, defaults.soundEffects);
    flag("Dialog", s.dialog, defaults.dialog);
    flag("Music", s.music, defaults.music);
    if (!s.lobbyServer.empty())
        text += fmt::format("LobbyServer = {}\n", s.lobbyServer);
    if (!s.leaderboardSite.empty())
        text += fmt::format("LeaderboardSite = {}\n", s.leaderboardSite);
    return text;
}

// The most of a settings file: its twenty keys many times over.
constexpr std::uint64_t kMaxProgramSettingsBytes = std::uint64_t{1} << 20;

ProgramSettings readProgramSettings(const std::filesystem::path& gameFolder,
                                    const std::function<void(const std::string&)>& log) {
    namespace fs = std::filesystem;
    const fs::path file = gameFolder / kProgramSettingsFile;
    const fs::path old = gameFolder / kOldProgramSettingsFile;
    fs::path source = file;
    std::error_code ec;
    const bool haveNew = fs::exists(file, ec) && !ec;
    std::error_code oldEc;
    // Only a regular file of a settings file's size is carried over; any
    // other is read in place, which refuses it with a line.
    const bool oldFits = fs::is_regular_file(old, oldEc) && fs::file_size(old, oldEc) <= kMaxProgramSettingsBytes;
    if (!haveNew && fs::exists(old, oldEc) && !oldFits) {
        source = old;
    } else if (!haveNew && fs::exists(old, oldEc)) {
        std::error_code copyEc;
        fs::copy_file(old, file, fs::copy_options::none, copyEc);
        if (!copyEc) {
            if (log)
                log("qorcore.cfg: the settings carried over from qorsdl.cfg (left as it was)");
        } else {
            if (log)
                log(fmt::format("qorcore.cfg: couldn't copy qorsdl.cfg to it ({}); read from qorsdl.cfg",
                                copyEc.message()));
            source = old;
        }
    }
    if (!fs::exists(fs::symlink_status(source, ec)))
        return {};
    // Opened without waiting: a FIFO or a file of gigabytes gives the
    // defaults and a line, not a start that never comes.
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(source, kMaxProgramSettingsBytes);
        return parseProgramSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
        if (log)
            log(fmt::format("{}: not read ({}); the default settings used", source.filename().string(), e.what()));
        return {};
    }
}

bool writeProgramSettingsFile(const std::filesystem::path& gameFolder, const ProgramSettings& settings,
                              const std::function<void(const std::string&)>& log) {
    // Replaced whole: a kill mid-write leaves the old file or the new one.
    const std::string text = formatProgramSettings(settings);
    try {
        qor::writeFile(gameFolder / kProgramSettingsFile, text.data(), text.size());
    } catch (const std::system_error&) {
        if (log)
            log("qorcore.cfg: couldn't write it");
        return false;
    }
    return true;
}

} // namespace qorsdl
