#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
struct ImageRef;
}

namespace videotools {

class ImageResolver;

enum class TrackKind : std::int32_t { None = 0, Direction = 1, Variant = 2, Slot = 3 };

// One row of frames: image-bag indices, -1 where a reference did not resolve.
struct Track {
    std::string name;
    std::vector<std::int32_t> frames;
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets; // wall variants only
};

// One animation or image list of an entry.
struct Sequence {
    std::string group;
    std::string name;
    std::string kind;
    std::int32_t frameDelay = -1;
    std::int32_t state = -1;
    std::string sound;
    TrackKind trackKind = TrackKind::None;
    std::vector<Track> tracks;
    std::vector<std::pair<std::string, std::string>> info;

    std::string title() const;
    std::uint64_t frameCount() const;
    // Eight tracks NW to SE, each the resolved frames of its list.
    void fillDirections(const std::array<std::vector<qor::things::ImageRef>, 8>& lists, ImageResolver& resolver);
    void addInfo(std::string key, int number);
};

struct CatalogEntry {
    std::string name;
    std::string source; // "THNG", "FLOR", "EDGE", "WALL", "SPELL", "ABILITY", "IMAG", "BAG"
    std::string detail;
    std::uint32_t typeId = 0;
    std::vector<std::string> lines;
    std::vector<Sequence> sequences;
    std::int32_t preview = -1;

    std::uint64_t frameCount() const;
};

struct Category {
    std::string name;
    std::vector<CatalogEntry> entries;

    std::uint64_t frameCount() const;
};

inline constexpr std::size_t kCategoryCount = 17;
extern const std::array<std::string_view, kCategoryCount> kCategoryNames;

struct Catalog {
    std::vector<Category> categories;
    std::uint64_t bagImages = 0;
    std::uint64_t referencedImages = 0;
    std::uint64_t unresolvedRefs = 0;
};

std::string_view trackKindName(TrackKind kind);
std::string_view imageTypeName(unsigned type);

// The first frame of a sequence's "S" track (of the others every first
// frame), else the first frame that resolves, else -1.
std::int32_t previewImage(const std::vector<Sequence>& sequences);

// Names lower-cased, then compared as unsigned bytes.
bool compareEntryNames(const CatalogEntry& a, const CatalogEntry& b);

// "Category/Entry" or "Entry", letter case ignored; null when none or when
// more than one entry matches (then *ambiguous is set, *category untouched).
const CatalogEntry* findEntry(const std::vector<Category>& categories, std::string_view query,
                              const Category** category = nullptr, bool* ambiguous = nullptr);

} // namespace videotools
