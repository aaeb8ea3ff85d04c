#include "qor/core/game_folder.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "qor/core/files.h"

namespace fs = std::filesystem;

namespace qor {

namespace {

constexpr std::string_view kStockFiles[] = {"gamedata.bin", "modifier.bin", "monster.bin", "thing.bin"};

constexpr std::string_view kInstallList[] = {"Qor"};
constexpr std::string_view kGogList[] = {
    "Program Files (x86)\\GOG Galaxy\\Games\\Qor",
    "Program Files\\GOG Galaxy\\Games\\Qor",
    "GOG Games\\Qor",
    "Games\\GOG.com\\Qor",
    "Program Files (x86)\\GOG.com\\Qor",
    "Program Files\\GOG.com\\Qor",
    "Program Files (x86)\\GOGcom\\Qor",
    "Program Files\\GOGcom\\Qor",
};
constexpr std::string_view kEditionList[] = {"Program Files (x86)\\Qor", "Program Files\\Qor"};
constexpr std::string_view kBrandelList[] = {"Program Files (x86)\\Brandel Games\\Qor",
                                             "Program Files\\Brandel Games\\Qor"};

// A status that cannot be read counts as missing.
bool existsQuietly(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

std::vector<fs::path> installRoots() {
    std::vector<fs::path> roots;
    if (auto p = envPath("SNAP_USER_COMMON"))
        roots.push_back(*p);
    if (auto p = envPath("XDG_DATA_HOME"))
        roots.push_back(*p);
    std::optional<fs::path> home = envPath("SNAP_REAL_HOME");
    if (!home)
        home = envPath("HOME");
    if (home) {
        for (const char* below : {".local/share", ".wine/drive_c", ".wine/drive_d",
                                  ".wine/dosdevices/c:", ".wine/dosdevices/d:", "Games/gog/qor/drive_c",
                                  "Games/gog/qor/drive_d", "Games/Heroic"})
            roots.push_back(*home / below);
        roots.push_back(*home);
    }
    return roots;
}

} // namespace

std::optional<fs::path> envPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return fs::path(value);
}

bool isGameFolder(const fs::path& folder) {
    if (folder.empty())
        return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    for (std::string_view name : kStockFiles) {
        const fs::path file = resolveIgnoringCase(folder / name);
        if (!fs::is_regular_file(file, ec))
            return false;
    }
    return true;
}

void gameFolderPrefixes(std::span<const std::string_view> subPaths, const std::string& reason,
                        std::vector<GameFolderCandidate>& candidates) {
    for (const fs::path& root : installRoots()) {
        for (std::string_view sub : subPaths) {
            std::string relative(sub);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            fs::path folder = root / relative;
            if (existsQuietly(folder))
                candidates.push_back({std::move(folder), reason});
        }
    }
}

std::vector<GameFolderCandidate> gameFolderCandidates(const fs::path& programFolder) {
    std::vector<GameFolderCandidate> candidates;
    if (auto data = envPath("QOR_DATA"))
        candidates.push_back({*data, "QOR_DATA"});
    if (!programFolder.empty())
        candidates.push_back({programFolder, "next to the program"});

    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    if (!ec && !current.empty()) {
        bool same = false;
        if (!programFolder.empty()) {
            std::error_code sameError;
            same = current == programFolder || fs::equivalent(current, programFolder, sameError);
            if (sameError)
                same = current == programFolder;
        }
        if (!same)
            candidates.push_back({current, "the current folder"});
    }

    gameFolderPrefixes(kInstallList, "a usual install folder", candidates);
    gameFolderPrefixes(kGogList, "a usual GOG folder", candidates);
    gameFolderPrefixes(kEditionList, "a usual Qor Ascended folder", candidates);
    gameFolderPrefixes(kBrandelList, "a usual Brandel folder", candidates);
    return candidates;
}

std::optional<GameFolderCandidate> findGameData(const fs::path& programFolder,
                                                const std::function<void(const std::string&)>& log) {
    for (GameFolderCandidate& candidate : gameFolderCandidates(programFolder)) {
        const bool found = isGameFolder(candidate.folder);
        if (log)
            log(std::string(found ? "game data found in " : "no game data in ") + candidate.folder.string() + " (" +
                candidate.reason + ")");
        if (!found)
            continue;
        std::error_code ec;
        fs::path absolute = fs::absolute(candidate.folder, ec);
        if (!ec)
            candidate.folder = std::move(absolute);
        return std::move(candidate);
    }
    return std::nullopt;
}

} // namespace qor
