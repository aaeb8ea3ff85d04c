#include "qorsdl/src/mode_screens/mods_folder.h"

#include "modes/registry/registry.h"
#include "qor/content/pack_registry.h"
#include "qor/core/startup_globals.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <string_view>

namespace qorsdl {
namespace {

std::filesystem::path& overrideFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path& settingFolder() {
    static std::filesystem::path folder;
    return folder;
}

qor::modes::LoadReport& lastLoad() {
    static qor::modes::LoadReport report;
    return report;
}

// Every line goes to the log as it is: mods' names and errors are never
// a format.
void logText(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

} // namespace

void setModsDir(std::filesystem::path folder) {
    overrideFolder() = std::move(folder);
}

// Only a whole path is taken, as the settings window takes it: a relative one
// would name another folder for every folder the program starts from.
void setModsDirSetting(std::filesystem::path folder) {
    settingFolder() = folder.is_absolute() ? std::move(folder) : std::filesystem::path();
}

ModsDirFrom modsDirFrom() {
    if (!overrideFolder().empty())
        return ModsDirFrom::CommandLine;
    return settingFolder().empty() ? ModsDirFrom::BesideProgram : ModsDirFrom::Setting;
}

std::string modsDirLine() {
    const char* from = "beside the program; --mods-dir or Editor Settings chooses another";
    if (modsDirFrom() == ModsDirFrom::CommandLine)
        from = "--mods-dir";
    else if (modsDirFrom() == ModsDirFrom::Setting)
        from = "chosen in Editor Settings";
    return fmt::format("mods folder: {} ({})", modsDir().string(), from);
}

std::filesystem::path modsDir() {
    if (!overrideFolder().empty())
        return overrideFolder();
    if (!settingFolder().empty())
        return settingFolder();
    const char* base = SDL_GetBasePath();
    std::error_code ignored;
    return qor::modes::defaultModsDir(base ? std::filesystem::path(base) : std::filesystem::current_path(ignored));
}

void scanModsDir(int argc, const char* const* argv, const std::vector<bool>& optionWords) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--mods-dir") == 0 &&
            (optionWords.empty() || (static_cast<std::size_t>(i) < optionWords.size() && optionWords[i])))
            setModsDir(argv[i + 1] ? std::filesystem::path(argv[i + 1]) : std::filesystem::path());
}

const qor::modes::LoadReport& lastModLoad() {
    return lastLoad();
}

void reportModLoad() {
    for (const std::string& line : qor::modes::describeLoad(lastLoad()))
        logText(line);
}

void loadModsAtStart() {
    const std::filesystem::path folder = modsDir();
    try {
        lastLoad() = qor::modes::loadMods(folder, qor::modes::registry());
    } catch (const std::exception& e) {
        lastLoad() = {};
        logText(fmt::format("mods: couldn't load the mods of {}: {}", folder.string(), e.what()));
    }
    reportModLoad();
    qor::content::setReportSink([](const std::string& line) { logText(line); });
    qor::script::setScriptProblemReceiver([](std::string_view line) { logText(std::string(line)); });
    try {
        for (const std::string& line : qor::content::loadPacks(folder))
            logText(line);
    } catch (const std::exception& e) {
        logText(fmt::format("mods: couldn't open {}: {}", folder.string(), e.what()));
    }
}

void reloadMods() {
    const std::filesystem::path folder = modsDir();
    try {
        lastLoad() = qor::modes::reloadMods(folder, qor::modes::registry(), lastLoad());
    } catch (const std::exception& e) {
        logText(fmt::format("mods: couldn't load the mods of {}: {}", folder.string(), e.what()));
    }
    reportModLoad();
}

std::string modsFolderUrl(const std::filesystem::path& folder) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : folder.generic_string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '/' || byte == ':' ||
                          byte == '_' || byte == '~';
        if (kept) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    if (url.size() > 8 && url.starts_with("file:////"))
        url.erase(7, 1);
    return url;
}

bool openModsFolder() {
    const std::filesystem::path folder = modsDir();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string url = modsFolderUrl(folder);
    // The path is percent-encoded and handed to SDL as a URL: no shell sees it.
    const bool opened = SDL_OpenURL(url.c_str());
    if (!opened)
        logText(fmt::format("mods: couldn't open {}: {}", url, SDL_GetError()));
    return opened;
}

} // namespace qorsdl
