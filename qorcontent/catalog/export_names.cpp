#include "qorcontent/catalog/export_names.h"

#include "qorcontent/catalog/catalog.h"

#include "qor/core/game_folder.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cctype>

namespace videotools {

std::string safeFileName(std::string_view name) {
    if (name.empty())
        return "_";
    std::string out(name);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    }
    if (out.back() == ' ' || out.back() == '.')
        out.back() = '_';
    std::string base = out.substr(0, out.find('.'));
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 22> kDevices = {
        "prn",  "con",  "nul",  "aux",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end())
        out.insert(out.begin(), '_');
    return out;
}

std::filesystem::path entryFolder(const std::filesystem::path& root, const Category& category,
                                  const CatalogEntry& entry) {
    return root / safeFileName(category.name) / safeFileName(entry.name);
}

std::string sequenceFolderName(const Sequence& sequence) {
    if (sequence.group.empty())
        return safeFileName(sequence.name);
    return safeFileName(sequence.group) + "/" + safeFileName(sequence.name);
}

std::filesystem::path trackFolder(const std::filesystem::path& root, const Category& category,
                                  const CatalogEntry& entry, const Sequence& sequence) {
    std::filesystem::path folder = entryFolder(root, category, entry);
    if (!sequence.group.empty())
        folder /= safeFileName(sequence.group);
    return folder / safeFileName(sequence.name);
}

std::string frameFileName(const Sequence& sequence, const Track& track, std::size_t frame) {
    std::size_t most = 0;
    for (const Track& t : sequence.tracks)
        most = std::max(most, t.frames.size());
    int width = 2;
    if (most > 100) {
        std::size_t power = 100;
        while (power < most) {
            power *= 10;
            ++width;
        }
    }
    const std::string index = fmt::format("{:0{}}", frame, width);
    if (track.name.empty())
        return index + ".png";
    return safeFileName(track.name) + "_" + index + ".png";
}

SourceFiles sourceFilesIn(const std::filesystem::path& folder) {
    return {folder / "video.bag", folder / "video.idx", folder / "thing.bin"};
}

std::filesystem::path findGameFolderOrEmpty(const std::filesystem::path& hint) {
    if (auto found = qor::findGameData(hint, {}))
        return found->folder;
    return {};
}

} // namespace videotools
