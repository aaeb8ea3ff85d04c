#pragma once

#include "qorcontent/app/command_line.h"
#include "qorcontent/session/settings.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace videotools::gui {

// The folders the tool starts from.
struct StartFolders {
    std::filesystem::path userFolder;  // settings.txt and layout.ini
    std::filesystem::path olderFolder; // an older settings.txt, read once
    std::filesystem::path programFolder;
    std::filesystem::path documentsFolder; // "QoR Content Editor" in the user's documents; may be empty
};

// userFolder / "settings.txt", copied first from the older folder when only
// that one has it (a failed copy is ignored).
std::filesystem::path settleSettingsFile(const StartFolders& folders);
// The file a run reads its settings from: a screenshot run copies nothing
// and reads an older file in place.
std::filesystem::path settingsToRead(const StartFolders& folders, bool screenshotRun);

// The game folder: --game-dir, else a saved one holding video.bag and
// video.idx, else what the search finds (empty for nothing).
void settleGameDir(const CommandLine& options, Settings& settings,
                   const std::function<std::filesystem::path()>& search);

// The HD image pack to open after the game folder; empty for none.
std::filesystem::path choosePackFile(const CommandLine& options, const Settings& settings,
                                     const std::filesystem::path& programFolder);

// Empty export and extract folders under the documents folder.
void settleOutputFolders(Settings& settings, const std::filesystem::path& documentsFolder);

// The window's size: --size, else 1600 x 950 at the display's scale (at
// least 1).
std::pair<int, int> windowSize(const CommandLine& options, float displayScale);

} // namespace videotools::gui
