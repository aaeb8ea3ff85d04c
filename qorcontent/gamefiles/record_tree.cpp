#include "qorcontent/gamefiles/record_tree.h"

#include "qor/core/ascii_case.h"
#include "qorcontent/gamefiles/display_text.h"
#include "qorcontent/gamefiles/field_rows.h"
#include "qorcontent/gamefiles/record_index.h"

#include "qor/strings/text_conversion.h"
#include "qor/things/thing_type.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace videotools::content {

namespace fs = std::filesystem;
namespace things = qor::things;

namespace {

struct ClassGroup {
    std::uint32_t bits;
    std::string_view name;
};

// Read in order: a type takes the first kind whose bits it has, so a
// player that is also a monster stands under "Players", a weapon that flies
// under "Weapons".
constexpr std::array<ClassGroup, 20> kClassGroups = {{
    {0x4, "Players"},         {0x2, "Monsters"},   {0x1000000, "Weapons"}, {0x2000000, "Armour"}, {0x1000, "Wands"},
    {0x10, "Food & potions"}, {0x1, "Missiles"},   {0x80, "Doors"},        {0x40, "Keys"},        {0x100, "Books"},
    {0x20000, "Generators"},  {0x20, "Exits"},     {0x400, "Teleporters"}, {0x4000, "Elevators"}, {0x200, "Triggers"},
    {0x8000000, "Treasure"},  {0x80000, "Lights"}, {0x2000, "Fire"},       {0x8, "Obstacles"},    {0x400000, "Scenery"},
}};

// The picture a type stands for in lists: its menu icon when it has a number.
std::int32_t typeImage(const things::ThingType& type) {
    return type.menuIcon && type.menuIcon->index >= 0 ? type.menuIcon->index : -1;
}

std::int32_t firstImage(const std::vector<things::ImageRef>& images) {
    return images.empty() ? -1 : images.front().index;
}

std::int32_t wallImage(const things::WallRecord& wall) {
    for (const std::vector<things::WallVariant>& variants : wall.directions)
        if (!variants.empty())
            return variants.front()[0].image.index;
    return -1;
}

std::int32_t namedImage(const things::ImageRecord& record) {
    if (record.image)
        return record.image->index;
    if (record.animation)
        return firstImage(record.animation->frames);
    return -1;
}

std::uint32_t position(std::size_t i) {
    return static_cast<std::uint32_t>(i);
}

void addThingTables(RecordIndexBuilder& builder, const things::ThingDb* db) {
    RecordTable& types = builder.addTable(TableType::Things, "Things");
    if (!db)
        return;
    std::vector<std::string> keys;
    types.records.reserve(db->types.size());
    keys.reserve(db->types.size());
    for (std::size_t i = 0; i < db->types.size(); ++i) {
        const things::ThingType& type = db->types[i];
        types.records.emplace_back(TableType::Things, RecordKind::Type, position(i), type.name,
                                   fmt::format("type {}", i + 1), typeImage(type));
        keys.emplace_back(thingClassGroup(type.classBits()));
    }
    types.makeGroups(keys, true);

    RecordTable& spells = builder.addTable(TableType::Things, "Spells");
    for (std::size_t i = 0; i < db->spells.size(); ++i) {
        const things::SpellRecord& spell = db->spells[i];
        spells.records.emplace_back(TableType::Things, RecordKind::Spell, position(i), spell.name,
                                    fmt::format("{} mana", unsigned{spell.manaCost}), spell.icon.index);
    }

    RecordTable& abilities = builder.addTable(TableType::Things, "Abilities");
    for (std::size_t i = 0; i < db->abilities.size(); ++i)
        abilities.records.emplace_back(TableType::Things, RecordKind::Ability, position(i), db->abilities[i].name,
                                       std::string(), db->abilities[i].icons[0].index);

    RecordTable& sounds = builder.addTable(TableType::Things, "Sound events");
    for (std::size_t i = 0; i < db->sounds.size(); ++i)
        sounds.records.emplace_back(TableType::Things, RecordKind::SoundEvent, position(i), db->sounds[i].name,
                                    fmt::format("{} files", db->sounds[i].samples.size()));
    for (std::size_t i = 0; i < db->soundOverrides.size(); ++i)
        sounds.records.emplace_back(TableType::Things, RecordKind::Avnt, position(i), db->soundOverrides[i].name,
                                    "AVNT");

    RecordTable& floors = builder.addTable(TableType::Things, "Floors");
    for (std::size_t i = 0; i < db->floors.size(); ++i)
        floors.records.emplace_back(TableType::Things, RecordKind::Floor, position(i), db->floors[i].name,
                                    fmt::format("floor {}", i), firstImage(db->floors[i].images));

    RecordTable& edges = builder.addTable(TableType::Things, "Edges");
    for (std::size_t i = 0; i < db->edges.size(); ++i)
        edges.records.emplace_back(TableType::Things, RecordKind::Edge, position(i), db->edges[i].name,
                                   fmt::format("edge {}", i), firstImage(db->edges[i].images));

    RecordTable& walls = builder.addTable(TableType::Things, "Walls");
    for (std::size_t i = 0; i < db->walls.size(); ++i)
        walls.records.emplace_back(TableType::Things, RecordKind::Wall, position(i), db->walls[i].name,
                                   fmt::format("wall {}", i), wallImage(db->walls[i]));

    RecordTable& images = builder.addTable(TableType::Things, "Named images");
    for (std::size_t i = 0; i < db->images.size(); ++i) {
        const things::ImageRecord& record = db->images[i];
        images.records.emplace_back(TableType::Things, RecordKind::NamedImage, position(i), record.name,
                                    record.animation ? "animation" : "image", namedImage(record));
    }
}

std::string_view modifierGroup(std::string_view section) {
    if (section == "EFFECTIVENESS")
        return "Effectiveness";
    if (section == "MATERIAL")
        return "Materials";
    return "Enchantments";
}

void addModifierTable(RecordIndexBuilder& builder, const things::ModifierDb* db) {
    RecordTable& table = builder.addTable(TableType::Modifiers, "Weapons & armour");
    if (!db)
        return;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < db->weapons.size(); ++i) {
        table.records.emplace_back(TableType::Modifiers, RecordKind::Weapon, position(i), db->weapons[i].name,
                                   "weapon");
        keys.emplace_back("Weapons");
    }
    for (std::size_t i = 0; i < db->armors.size(); ++i) {
        table.records.emplace_back(TableType::Modifiers, RecordKind::Armour, position(i), db->armors[i].name, "armour");
        keys.emplace_back("Armour");
    }
    for (std::size_t i = 0; i < db->modifiers.size(); ++i) {
        const things::Modifier& modifier = db->modifiers[i];
        table.records.emplace_back(TableType::Modifiers, RecordKind::Modifier, position(i), modifier.name,
                                   fmt::format("id {}", unsigned{modifier.id}));
        keys.emplace_back(modifierGroup(modifier.section));
    }
    table.makeGroups(keys, false);
}

// The first entry of each name only: the tree shows a name once, however
// many SOLO, ARENA or plain lines (in whatever letter case) give it.
void addTuningTable(RecordIndexBuilder& builder, const things::GameData* data) {
    RecordTable& table = builder.addTable(TableType::GameData, "Tuning");
    if (!data)
        return;
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < data->entries.size(); ++i) {
        const things::GameData::Entry& entry = data->entries[i];
        if (!seen.insert(qor::lowerAscii(entry.name)).second)
            continue;
        table.records.emplace_back(TableType::GameData, RecordKind::Tuning, position(i), entry.name,
                                   joinNumbers(entry.values));
    }
}

void addStringTable(RecordIndexBuilder& builder, const qor::strings::StringTable* strings) {
    RecordTable& table = builder.addTable(TableType::Strings, "Strings");
    if (!strings)
        return;
    std::vector<std::string> keys;
    table.records.reserve(strings->labels.size());
    keys.reserve(strings->labels.size());
    for (std::size_t i = 0; i < strings->labels.size(); ++i) {
        const qor::strings::StringTable::Label& label = strings->labels[i];
        table.records.emplace_back(TableType::Strings, RecordKind::String, position(i), label.name,
                                   stringDetail(label));
        // Labels of the form file, colon, name are grouped by their file.
        const std::size_t colon = label.name.find(':');
        keys.push_back(colon == std::string::npos ? std::string("(no file)")
                                                  : validUtf8(std::string_view(label.name).substr(0, colon)));
    }
    table.makeGroups(keys, true);
}

void addAudioTable(RecordIndexBuilder& builder, const qor::audio::AudioBag* bag) {
    RecordTable& table = builder.addTable(TableType::Audio, "Audio");
    if (!bag)
        return;
    for (std::size_t i = 0; i < bag->entries.size(); ++i) {
        const qor::audio::AudioBag::Entry& entry = bag->entries[i];
        table.records.emplace_back(TableType::Audio, RecordKind::Audio, position(i), entry.name,
                                   fmt::format("{} Hz{}{}", entry.sampleRate, (entry.flags & 8) ? " ADPCM" : "",
                                               (entry.flags & 1) ? " stereo" : ""));
    }
}

// A mod folder that holds "content" is a content pack; one whose entries
// can't be read counts as a plain mod.
bool holdsContent(const fs::path& folder) {
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / "content", error));
}

} // namespace

std::string_view thingClassGroup(std::uint32_t classBits) {
    for (const ClassGroup& group : kClassGroups)
        if (classBits & group.bits)
            return group.name;
    for (std::size_t bit = 0; bit < 32; ++bit)
        if (classBits & (std::uint32_t{1} << bit))
            return things::classNames[bit];
    return "No class";
}

std::string stringDetail(const qor::strings::StringTable::Label& label) {
    if (label.strings.empty())
        return {};
    return shortenedText(qor::strings::toUtf8(label.strings.front().text), kStringDetailBytes);
}

void RecordTable::makeGroups(const std::vector<std::string>& keys, bool sorted) {
    groups.clear();
    std::map<std::string, std::size_t, std::less<>> byKey;
    const std::size_t count = std::min(keys.size(), records.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto [it, added] = byKey.try_emplace(keys[i], groups.size());
        if (added)
            groups.push_back(RecordGroup{keys[i], {}});
        groups[it->second].members.push_back(position(i));
    }
    if (sorted)
        std::stable_sort(groups.begin(), groups.end(), [](const RecordGroup& a, const RecordGroup& b) {
            return qor::lessIgnoringCase(a.name, b.name);
        });
}

RecordIndex RecordIndex::build(const GameFiles& files) {
    RecordIndex index;
    RecordIndexBuilder builder{files, index};
    const things::ThingDb* db = files.things ? &*files.things : nullptr;
    addThingTables(builder, db);
    addModifierTable(builder, files.modifiers ? &*files.modifiers : nullptr);
    addTuningTable(builder, files.gameData ? &*files.gameData : nullptr);

    RecordTable& monsters = builder.addTable(TableType::Monsters, "Monsters");
    if (files.soloMonsters)
        for (std::size_t i = 0; i < files.soloMonsters->records.size(); ++i) {
            const things::MonsterRecord& monster = files.soloMonsters->records[i];
            monsters.records.emplace_back(TableType::Monsters, RecordKind::Monster, position(i), monster.name,
                                          fmt::format("{} health", monster.health));
        }

    RecordTable& soundSets = builder.addTable(TableType::SoundSets, "Sound sets");
    if (files.soundSets)
        for (std::size_t i = 0; i < files.soundSets->records.size(); ++i)
            soundSets.records.emplace_back(TableType::SoundSets, RecordKind::SoundSet, position(i),
                                           files.soundSets->records[i].name);

    addStringTable(builder, files.strings ? &*files.strings : nullptr);

    RecordTable& views = builder.addTable(TableType::Images, "Images / HD");
    views.records.emplace_back(TableType::Images, RecordKind::ImageView, 0, "Images (video.bag and HD pack)",
                               "every image by index");
    views.records.emplace_back(TableType::Images, RecordKind::ImageView, 1, "Sprites (by thing)",
                               "animations, as thing.bin draws them");

    addAudioTable(builder, files.audio.get());

    builder.addFileTable(TableType::Dialog, files.dialogFiles);
    builder.addFileTable(TableType::Windows, files.windowFiles);
    builder.addFileTable(TableType::Maps, files.maps);
    RecordTable& rules = builder.addFileTable(TableType::Rules, files.ruleFiles);
    for (std::size_t i = 0; i < rules.records.size(); ++i)
        rules.records[i].detail = validUtf8(files.ruleFiles[i].parent_path().filename().string());
    builder.addFileTable(TableType::Characters, files.characterFiles);
    RecordTable& mods = builder.addFileTable(TableType::Mods, files.mods);
    for (std::size_t i = 0; i < mods.records.size(); ++i)
        mods.records[i].detail = holdsContent(files.mods[i]) ? "content pack" : "mod";
    builder.addFileTable(TableType::Texts, files.textFiles);
    builder.addFileTable(TableType::Fonts, files.fontFiles);
    builder.addFileTable(TableType::Palettes, files.paletteFiles);

    index.reindex();
    return index;
}

void RecordIndex::addPackTypes(const things::ThingDb& db, std::size_t stockCount) {
    const auto it = std::find_if(tables.begin(), tables.end(), [](const RecordTable& table) {
        return table.kind == TableType::Things && table.title == "Things";
    });
    if (it == tables.end())
        return;
    RecordTable& types = *it;
    if (types.records.size() > stockCount)
        types.records.erase(types.records.begin() + static_cast<std::ptrdiff_t>(stockCount), types.records.end());
    std::erase_if(types.groups, [](const RecordGroup& group) { return group.name == kNewTypesGroup; });
    // The class groups hold stock positions only; should the opened folder
    // have had more types than the pack editor's stock, none may point past
    // the records kept.
    const std::size_t kept = types.records.size();
    for (RecordGroup& group : types.groups)
        std::erase_if(group.members, [kept](std::uint32_t member) { return member >= kept; });

    RecordGroup added{std::string(kNewTypesGroup), {}};
    for (std::size_t i = stockCount; i < db.types.size(); ++i) {
        const things::ThingType& type = db.types[i];
        added.members.push_back(position(types.records.size()));
        types.records.emplace_back(TableType::Things, RecordKind::Type, position(i), type.name,
                                   fmt::format("type {}, new", i + 1), typeImage(type));
    }
    if (!added.members.empty())
        types.groups.insert(types.groups.begin(), std::move(added));
    reindex();
}

} // namespace videotools::content
