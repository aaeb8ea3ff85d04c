#include "qorcontent/catalog/catalog_build.h"

#include "qorcontent/catalog/draw_sequences.h"
#include "qorcontent/catalog/image_resolver.h"

#include "qor/things/draw_data.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <new>
#include <stdexcept>

namespace videotools {

namespace {

enum CategoryIndex : std::size_t {
    kMonsters,
    kPlayers,
    kWeapons,
    kArmor,
    kItems,
    kMissiles,
    kDoors,
    kGenerators,
    kScenery,
    kEffects,
    kFloors,
    kEdges,
    kWalls,
    kSpellIcons,
    kAbilityIcons,
    kGuiImages,
    kOtherImages,
};

constexpr std::uint32_t kMissile = 0x1;
constexpr std::uint32_t kMonster = 0x2;
constexpr std::uint32_t kPlayer = 0x4;
constexpr std::uint32_t kDoor = 0x80;
constexpr std::uint32_t kGenerator = 0x20000;
constexpr std::uint32_t kWeapon = 0x1000000;
constexpr std::uint32_t kArmorBit = 0x2000000;
constexpr std::uint32_t kItemBits = 0x98041150;  // food, key, info book, wand, readable, treasure, flag, pickup
constexpr std::uint32_t kSceneryBits = 0x48ee28; // obstacle, exit, trigger, transporter, hole, fire, ...

CategoryIndex categoryOfType(const qor::things::ThingType& type, qor::things::DrawKind kind) {
    const std::uint32_t bits = type.classBits();
    if (kind == qor::things::DrawKind::PlayerStates || (bits & kPlayer))
        return kPlayers;
    if (bits & kMonster)
        return kMonsters;
    if (bits & kGenerator)
        return kGenerators;
    if (bits & kWeapon)
        return kWeapons;
    if (bits & kArmorBit)
        return kArmor;
    if (bits & kMissile)
        return kMissiles;
    if (bits & kDoor)
        return kDoors;
    if ((bits & kItemBits) || type.field("WEIGHT"))
        return kItems;
    if (bits & kSceneryBits)
        return kScenery;
    return kEffects;
}

// The name less its extension and any trailing spaces, hyphens, underscores
// and digits; "(numbered)" when nothing is left.
std::string groupStem(std::string_view name) {
    std::string stem = stripExtension(name);
    while (!stem.empty()) {
        const char c = stem.back();
        if (c != ' ' && c != '-' && c != '_' && !(c >= '0' && c <= '9'))
            break;
        stem.pop_back();
    }
    return stem.empty() ? std::string("(numbered)") : stem;
}

void addTiles(std::vector<CatalogEntry>& list, const std::string& name, std::string_view source,
              const std::vector<qor::things::ImageRef>& images, int cols, int rows, int frames,
              ImageResolver& resolver) {
    CatalogEntry entry;
    entry.name = name;
    entry.source = source;
    Sequence tiles = makeImageSequence("tiles", resolver.resolveAll(images));
    tiles.addInfo("cols", cols);
    tiles.addInfo("rows", rows);
    tiles.addInfo("frames", frames);
    entry.sequences.push_back(std::move(tiles));
    entry.preview = previewImage(entry.sequences);
    list.push_back(std::move(entry));
}

} // namespace

Catalog buildCatalog(const qor::things::ThingDb& db, std::span<const qor::video::ImageBagEntry> entries) {
    ImageResolver resolver(entries);
    std::array<std::vector<CatalogEntry>, kCategoryCount> lists;

    for (std::size_t i = 0; i < db.types.size(); ++i) {
        const auto& type = db.types[i];
        if (!type.draw)
            continue;
        std::optional<qor::things::DrawData> data;
        try {
            data.emplace(*type.draw);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            continue; // a record that doesn't decode leaves its type out
        }
        CatalogEntry entry;
        entry.name = type.name;
        entry.source = "THNG";
        entry.detail = type.draw->kindName;
        entry.typeId = static_cast<std::uint32_t>(i + 1);
        entry.lines = type.lines;
        entry.sequences = sequencesOfDrawData(*data, resolver);
        if (entry.frameCount() == 0)
            continue;
        entry.preview = previewImage(entry.sequences);
        lists[categoryOfType(type, data->kind)].push_back(std::move(entry));
    }

    for (const auto& floor : db.floors)
        addTiles(lists[kFloors], floor.name, "FLOR", floor.images, floor.columns, floor.rows, floor.frames, resolver);
    for (const auto& edge : db.edges)
        addTiles(lists[kEdges], edge.name, "EDGE", edge.images, edge.columns, edge.rows, edge.frames, resolver);

    for (const auto& wall : db.walls) {
        CatalogEntry entry;
        entry.name = wall.name;
        entry.source = "WALL";
        for (std::size_t d = 0; d < wall.directions.size(); ++d) {
            if (wall.directions[d].empty())
                continue;
            Sequence sequence;
            sequence.name = fmt::format("dir_{:02}", d);
            sequence.trackKind = TrackKind::Variant;
            sequence.state = static_cast<std::int32_t>(d);
            for (std::size_t v = 0; v < wall.directions[d].size(); ++v) {
                Track track;
                track.name = fmt::format("v{}", v);
                for (const auto& image : wall.directions[d][v]) {
                    track.frames.push_back(resolver.resolve(image.image).value_or(-1));
                    track.offsets.emplace_back(image.offsetX, image.offsetY);
                }
                sequence.tracks.push_back(std::move(track));
            }
            entry.sequences.push_back(std::move(sequence));
        }
        if (entry.sequences.empty())
            continue;
        entry.preview = previewImage(entry.sequences);
        lists[kWalls].push_back(std::move(entry));
    }

    const auto addIcons = [&](std::vector<CatalogEntry>& list, const std::string& name, std::string_view source,
                              std::vector<std::pair<std::string, const qor::things::ImageRef*>> icons) {
        CatalogEntry entry;
        entry.name = name;
        entry.source = source;
        Sequence sequence;
        sequence.name = "icons";
        sequence.trackKind = TrackKind::Slot;
        for (auto& [trackName, ref] : icons)
            if (const auto frame = resolver.resolve(*ref)) {
                Track track;
                track.name = std::move(trackName);
                track.frames.push_back(*frame);
                sequence.tracks.push_back(std::move(track));
            }
        if (sequence.tracks.empty())
            return;
        entry.sequences.push_back(std::move(sequence));
        entry.preview = previewImage(entry.sequences);
        list.push_back(std::move(entry));
    };
    for (const auto& spell : db.spells)
        addIcons(lists[kSpellIcons], spell.name, "SPELL", {{"icon", &spell.icon}, {"enabled", &spell.iconEnabled}});
    for (const auto& ability : db.abilities)
        addIcons(lists[kAbilityIcons], ability.name, "ABILITY",
                 {{"icon_0", &ability.icons[0]}, {"icon_1", &ability.icons[1]}, {"icon_2", &ability.icons[2]}});

    for (const auto& image : db.images) {
        CatalogEntry entry;
        entry.name = image.name;
        entry.source = "IMAG";
        if (image.image)
            if (const auto frame = resolver.resolve(*image.image))
                entry.sequences.push_back(makeImageSequence("image", {*frame}));
        if (image.animation)
            entry.sequences.push_back(makeAnimationSequence("animation", *image.animation, resolver));
        if (entry.frameCount() == 0)
            continue;
        entry.preview = previewImage(entry.sequences);
        lists[kGuiImages].push_back(std::move(entry));
    }

    Catalog catalog;
    struct Group {
        std::string name;
        std::vector<std::int32_t> images;
    };
    std::map<std::string, Group> groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (resolver.referenced(i)) {
            ++catalog.referencedImages;
            continue;
        }
        std::string stem = groupStem(entries[i].name);
        std::string key = stem;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto [it, added] = groups.try_emplace(std::move(key));
        if (added)
            it->second.name = std::move(stem);
        it->second.images.push_back(static_cast<std::int32_t>(i));
    }
    constexpr std::size_t kPartSize = 1000;
    for (auto& [key, group] : groups) {
        const std::size_t parts = (group.images.size() + kPartSize - 1) / kPartSize;
        for (std::size_t p = 0; p < parts; ++p) {
            CatalogEntry entry;
            entry.name = parts == 1 ? group.name : fmt::format("{} (part {})", group.name, p + 1);
            entry.source = "BAG";
            const auto first = group.images.begin() + static_cast<std::ptrdiff_t>(p * kPartSize);
            const auto last =
                group.images.begin() + static_cast<std::ptrdiff_t>(std::min(group.images.size(), (p + 1) * kPartSize));
            entry.sequences.push_back(makeImageSequence("images", std::vector<std::int32_t>(first, last)));
            entry.preview = *first;
            lists[kOtherImages].push_back(std::move(entry));
        }
    }

    catalog.bagImages = entries.size();
    catalog.unresolvedRefs = resolver.unresolved();
    catalog.categories.reserve(kCategoryCount);
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
        std::stable_sort(lists[c].begin(), lists[c].end(), compareEntryNames);
        catalog.categories.push_back(Category{std::string(kCategoryNames[c]), std::move(lists[c])});
    }
    return catalog;
}

} // namespace videotools
