#include "qorcontent/catalog/catalog.h"

#include "qorcontent/catalog/image_resolver.h"

#include <algorithm>
#include <cctype>

namespace videotools {

const std::array<std::string_view, kCategoryCount> kCategoryNames = {
    "Monsters",      "Players",           "Weapons",         "Armor",  "Items", "Missiles", "Doors",
    "Generators",    "Scenery",           "Effects & misc",  "Floors", "Edges", "Walls",    "Spell icons",
    "Ability icons", "GUI images (IMAG)", "Other bag images"};

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string Sequence::title() const {
    return group.empty() ? name : group + "/" + name;
}

std::uint64_t Sequence::frameCount() const {
    std::uint64_t n = 0;
    for (const Track& track : tracks)
        n += track.frames.size();
    return n;
}

void Sequence::fillDirections(const std::array<std::vector<qor::things::ImageRef>, 8>& lists, ImageResolver& resolver) {
    static constexpr std::array<std::string_view, 8> kDirections = {"NW", "N", "NE", "W", "E", "SW", "S", "SE"};
    trackKind = TrackKind::Direction;
    for (std::size_t d = 0; d < 8; ++d) {
        Track track;
        track.name = kDirections[d];
        track.frames = resolver.resolveAll(lists[d]);
        tracks.push_back(std::move(track));
    }
}

void Sequence::addInfo(std::string key, int number) {
    info.emplace_back(std::move(key), std::to_string(number));
}

std::uint64_t CatalogEntry::frameCount() const {
    std::uint64_t n = 0;
    for (const Sequence& sequence : sequences)
        n += sequence.frameCount();
    return n;
}

std::uint64_t Category::frameCount() const {
    std::uint64_t n = 0;
    for (const CatalogEntry& entry : entries)
        n += entry.frameCount();
    return n;
}

std::string_view trackKindName(TrackKind kind) {
    switch (kind) {
        case TrackKind::Direction:
            return "direction";
        case TrackKind::Variant:
            return "variant";
        case TrackKind::Slot:
            return "slot";
        default:
            return "none";
    }
}

std::string_view imageTypeName(unsigned type) {
    switch (type) {
        case 0:
            return "floor tile";
        case 1:
            return "tile edge";
        case 2:
        case 7:
            return "full image (RGBA5551)";
        case 3:
        case 4:
        case 6:
            return "run-length sprite";
        case 5:
            return "run-length sprite (RGBA4444)";
        case 8:
            return "run-length sprite (RGB565)";
        default:
            return "unknown";
    }
}

std::int32_t previewImage(const std::vector<Sequence>& sequences) {
    for (const Sequence& sequence : sequences)
        for (const Track& track : sequence.tracks) {
            if (sequence.trackKind == TrackKind::Direction && track.name != "S")
                continue;
            if (!track.frames.empty() && track.frames.front() >= 0)
                return track.frames.front();
        }
    for (const Sequence& sequence : sequences)
        for (const Track& track : sequence.tracks)
            for (const std::int32_t frame : track.frames)
                if (frame >= 0)
                    return frame;
    return -1;
}

bool compareEntryNames(const CatalogEntry& a, const CatalogEntry& b) {
    const std::string x = lowered(a.name);
    const std::string y = lowered(b.name);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
        return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
    });
}

const CatalogEntry* findEntry(const std::vector<Category>& categories, std::string_view query,
                              const Category** category, bool* ambiguous) {
    std::string categoryName;
    std::string_view entryName = query;
    bool byCategory = false;
    if (const auto slash = query.find('/'); slash != std::string_view::npos) {
        categoryName = lowered(query.substr(0, slash));
        entryName = query.substr(slash + 1);
        byCategory = !categoryName.empty();
    }
    const std::string wanted = lowered(entryName);
    const CatalogEntry* match = nullptr;
    const Category* matchCategory = nullptr;
    std::size_t matches = 0;
    for (const Category& c : categories) {
        if (byCategory && lowered(c.name) != categoryName)
            continue;
        for (const CatalogEntry& entry : c.entries)
            if (lowered(entry.name) == wanted) {
                ++matches;
                match = &entry;
                matchCategory = &c;
            }
    }
    if (ambiguous)
        *ambiguous = matches > 1;
    if (matches > 1)
        return nullptr;
    if (category)
        *category = matchCategory;
    return match;
}

} // namespace videotools
