#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace videotools {

struct Category;
struct CatalogEntry;
struct Sequence;
struct Track;

// The game files an export names: the image bag, its index, the thing database.
struct SourceFiles {
    std::filesystem::path videoBag;
    std::filesystem::path videoIdx;
    std::filesystem::path thingBin;
};

// A file or folder name for any catalog name: no separators, no characters
// that file systems refuse, no trailing space or dot, no device name.
std::string safeFileName(std::string_view name);

std::filesystem::path entryFolder(const std::filesystem::path& root, const Category& category,
                                  const CatalogEntry& entry);
std::filesystem::path trackFolder(const std::filesystem::path& root, const Category& category,
                                  const CatalogEntry& entry, const Sequence& sequence);
// The sequence's folder below its entry's: "group/name" or "name", made safe.
std::string sequenceFolderName(const Sequence& sequence);

// "<track>_<index>.png" or "<index>.png", the index padded to the width that
// the sequence's longest track needs (at least two digits).
std::string frameFileName(const Sequence& sequence, const Track& track, std::size_t frame);

SourceFiles sourceFilesIn(const std::filesystem::path& folder);

// The installed game's folder found from the hint, or an empty path.
std::filesystem::path findGameFolderOrEmpty(const std::filesystem::path& hint);

} // namespace videotools
