#pragma once

#include "qorcontent/catalog/export_names.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace videotools {

class CachedImageBag;
struct Category;
struct CatalogEntry;
struct ExportProgress;
struct Sequence;

// What one export job works with. The operations write PNG frames, grey masks
// and JSON manifests under a root folder and return how many frame PNG files
// they wrote. Folders whose names would meet (after safeFileName, ignoring
// ASCII case) within one call get " (2)", " (3)" and so on.
struct ExportContext {
    CachedImageBag* bag = nullptr;
    SourceFiles files;
    ExportProgress* progress = nullptr; // null: no reporting, no cancelling

    std::uint64_t exportCategory(const Category& category, const std::filesystem::path& root);
    std::uint64_t exportEntry(const Category& category, const CatalogEntry& entry, const std::filesystem::path& root);
    std::uint64_t exportTrack(const Category& category, const CatalogEntry& entry, const Sequence& sequence,
                              const std::filesystem::path& root);

private:
    bool cancelled() const;
    std::uint64_t exportEntryIn(const Category& category, const CatalogEntry& entry,
                                const std::filesystem::path& folder);
    std::uint64_t exportTrackIn(const Category& category, const CatalogEntry& entry, const Sequence& sequence,
                                const std::filesystem::path& folder);
};

} // namespace videotools
