#include "qorcontent/app/start_up.h"

#include <algorithm>
#include <system_error>

namespace videotools::gui {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

} // namespace

fs::path settleSettingsFile(const StartFolders& folders) {
    const fs::path file = folders.userFolder / "settings.txt";
    const fs::path older = folders.olderFolder / "settings.txt";
    if (!present(file) && !folders.olderFolder.empty() && present(older)) {
        std::error_code error;
        fs::copy_file(older, file, error);
    }
    return file;
}

fs::path settingsToRead(const StartFolders& folders, bool screenshotRun) {
    if (!screenshotRun)
        return settleSettingsFile(folders);
    const fs::path file = folders.userFolder / "settings.txt";
    const fs::path older = folders.olderFolder / "settings.txt";
    if (!present(file) && !folders.olderFolder.empty() && present(older))
        return older;
    return file;
}

void settleGameDir(const CommandLine& options, Settings& settings, const std::function<fs::path()>& search) {
    if (!options.gameDir.empty()) {
        settings.gameDir = options.gameDir;
        return;
    }
    if (!settings.gameDir.empty() && present(fs::path(settings.gameDir) / "video.bag") &&
        present(fs::path(settings.gameDir) / "video.idx"))
        return;
    settings.gameDir = search ? search().string() : std::string();
}

fs::path choosePackFile(const CommandLine& options, const Settings& settings, const fs::path& programFolder) {
    if (options.noPack)
        return {};
    if (!options.packFile.empty())
        return options.packFile;
    if (!settings.packPath.empty() && present(settings.packPath))
        return settings.packPath;
    if (!programFolder.empty() && present(programFolder / "video_hd.qxp"))
        return programFolder / "video_hd.qxp";
    if (!settings.gameDir.empty() && present(fs::path(settings.gameDir) / "video_hd.qxp"))
        return fs::path(settings.gameDir) / "video_hd.qxp";
    return {};
}

void settleOutputFolders(Settings& settings, const fs::path& documentsFolder) {
    if (settings.outDir.empty())
        settings.outDir = (documentsFolder / "export").string();
    if (settings.extractDir.empty())
        settings.extractDir = (documentsFolder / "extracted").string();
}

std::pair<int, int> windowSize(const CommandLine& options, float displayScale) {
    const float scale = std::max(displayScale, 1.0f);
    if (options.width > 0 && options.height > 0)
        return {options.width, options.height};
    return {static_cast<int>(1600 * scale), static_cast<int>(950 * scale)};
}

} // namespace videotools::gui
