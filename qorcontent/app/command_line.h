#pragma once

#include "qorcontent/session/settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace videotools::gui {

// What qorcontent's command line asks for. Parsing itself never fails: bare
// words, and a value option without its value, are skipped; numbers are
// bounded. A word in an option's place that begins with '-' and is no
// option is kept in unknownOption (the first such word), for the program to
// refuse.
struct CommandLine {
    static constexpr int kMaxWaitFrames = 1000000;
    static constexpr int kMaxWindowSide = 16384;

    std::string gameDir;
    std::string packFile;
    bool noPack = false;
    std::string view;
    std::string putPath;
    int imageIndex = -1;
    int hdView = -1; // 0 side by side, 1 video.bag only, 2 HD only; -1 not given
    int frame = -1;
    bool fill = false;
    bool tint = false;
    bool overlays = false;
    std::string showName;
    std::string searchText;
    std::string themeName;
    std::string selectSpec;
    int waitFrames = 90;
    int width = 0; // 0: not given
    int height = 0;
    std::filesystem::path screenshotPath;
    std::string unknownOption;

    bool screenshotRun() const { return !screenshotPath.empty(); }
};

// Parses the arguments after the program's name. --out-dir, --mods-dir and
// --content-pack go straight into the settings.
CommandLine parseCommandLine(const std::vector<std::string>& args, Settings& settings);

// The three parts of a --select spec, split at its first two colons.
struct SelectSpec {
    std::string category;
    std::string group;
    std::string name;
};
SelectSpec splitSelectSpec(const std::string& spec);

} // namespace videotools::gui
