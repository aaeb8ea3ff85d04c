// Random bytes as settings.txt: read, saved and read again give the same
// record, except that a string holding a line feed or a NUL comes back empty.
#include "qorcontent/session/settings.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path scratch(const char* name) {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("qor-fuzz-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder / name;
}

bool unsafe(const std::string& s) {
    return s.find('\n') != std::string::npos || s.find('\0') != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = scratch("in.txt");
    {
        std::ofstream out(in, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    videotools::gui::Settings first;
    videotools::gui::loadSettings(in, first);
    if (first.zoom < 1 || first.zoom > 16 || first.background < 0 || first.background > 4 || first.speed < 0 ||
        first.speed > 4 || first.compare < 0 || first.compare > 2 || first.uiScale < 50 || first.uiScale > 300)
        std::abort();
    const auto saved = scratch("saved.txt");
    videotools::gui::saveSettings(saved, first);
    videotools::gui::Settings second;
    second.zoom = 1; // every field must come from the file
    second.theme = "x";
    second.floating = !first.floating;
    videotools::gui::loadSettings(saved, second);
    videotools::gui::Settings expected = first;
    for (std::string* s :
         {&expected.gameDir, &expected.packPath, &expected.outDir, &expected.extractDir, &expected.saveDir,
          &expected.theme, &expected.modsDir, &expected.charactersDir, &expected.packId, &expected.packModsDir})
        if (unsafe(*s))
            s->clear();
    if (!(second == expected))
        std::abort();
    return 0;
}
