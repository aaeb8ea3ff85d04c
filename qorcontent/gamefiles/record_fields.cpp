#include "qorcontent/gamefiles/record_fields.h"

#include "qorcontent/gamefiles/display_text.h"
#include "qorcontent/gamefiles/table_fields.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace videotools::content {

namespace things = qor::things;

namespace {

// The record at `id` of a list, or null past its end.
template <class T>
const T* at(const std::vector<T>& list, std::uint32_t id) {
    return id < list.size() ? &list[id] : nullptr;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string hex(std::uint32_t value) {
    return fmt::format("0x{:X}", value);
}

std::string colour(const std::array<std::uint8_t, 3>& rgb) {
    return fmt::format("{} {} {}", rgb[0], rgb[1], rgb[2]);
}

std::string pair(int low, int high) {
    return fmt::format("{} .. {}", low, high);
}

// Value and, as help, the string table's text of a key.
void addStringKey(FieldRowWriter& out, const GameFiles& files, std::string label, const std::string& key) {
    out.add(std::move(label), key, stringText(files.strings ? &*files.strings : nullptr, key));
}

void typeRows(FieldRowWriter& out, const things::ThingType& type, std::uint32_t id) {
    out.add("Type id", std::to_string(std::uint64_t{id} + 1),
            "The number maps and the network use for this type: its place in thing.bin.");
    for (const std::string& line : type.lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // A bare flag word.
            out.add(line, "(set)");
        } else {
            const std::string_view text(line);
            out.add(std::string(trimmed(text.substr(0, equals))), std::string(trimmed(text.substr(equals + 1))));
        }
    }
    if (type.draw)
        out.add("DRAW", fmt::format("{} ({} bytes)", type.draw->kindName, type.draw->bytes.size()));
    if (type.menuIcon)
        out.add("MENUICON", imageText(*type.menuIcon));
    if (type.prettyImage)
        out.add("PRETTYIMAGE", imageText(*type.prettyImage));
}

void spellRows(FieldRowWriter& out, const GameFiles& files, const things::SpellRecord& spell) {
    out.add("Id", spell.name);
    out.add("Mana cost", std::to_string(unsigned{spell.manaCost}));
    out.add("Price", std::to_string(unsigned{spell.price}));
    std::string phonemes;
    for (const things::Phoneme phoneme : spell.phonemes) {
        if (!phonemes.empty())
            phonemes += ' ';
        phonemes += std::to_string(static_cast<unsigned>(phoneme));
    }
    out.add("Phonemes", phonemes.empty() ? std::string("none") : phonemes);
    out.add("Flags", hex(spell.flags));
    addStringKey(out, files, "Title", spell.title);
    addStringKey(out, files, "Description", spell.description);
    out.add("Icon", imageText(spell.icon));
    out.add("Icon (enabled)", imageText(spell.iconEnabled));
    out.addSound("Cast sound", spell.castSound);
    out.addSound("On sound", spell.onSound);
    out.addSound("Off sound", spell.offSound);
}

void abilityRows(FieldRowWriter& out, const GameFiles& files, const things::AbilityRecord& ability) {
    out.add("Name", ability.name);
    addStringKey(out, files, "Title", ability.title);
    addStringKey(out, files, "Description", ability.description);
    for (std::size_t k = 0; k < 3; ++k) {
        out.add(fmt::format("Icon {}", k + 1), imageText(ability.icons[k]));
        out.addSound(fmt::format("Sound {}", k + 1), ability.abilitySounds[k]);
    }
}

void soundEventRows(FieldRowWriter& out, const things::SoundRecord& sound) {
    out.add("Volume", fmt::format("{}%", unsigned{sound.volume}));
    out.add("Range", std::to_string(sound.range), "In 15-unit steps; 0 or less keeps the default 600 units.");
    out.add("Hearing", std::to_string(static_cast<std::int16_t>(sound.hearing)));
    out.add("Max instances", std::to_string(int{sound.maxInstances}), "Voices at once, 0 = no limit.");
    out.add("Pitch", pair(sound.pitchLow, sound.pitchHigh), "Playback-rate percent added to 100, picked per play.");
    out.add("Priority", std::to_string(int{sound.priority}));
    out.addFiles(sound.samples);
}

void overrideRows(FieldRowWriter& out, const things::SoundOverrideRecord& avnt) {
    out.addIfSet("Priority", avnt.priority);
    out.addIfSet("Flags", avnt.flags);
    out.addIfSet("Volume", avnt.volume);
    out.addIfSet("Max instances", avnt.maxInstances);
    out.addIfSet("Loops", avnt.loops);
    // Stored as bytes, read by the game as signed percents.
    if (avnt.pitch)
        out.add("Pitch",
                pair(static_cast<std::int8_t>(avnt.pitch->first), static_cast<std::int8_t>(avnt.pitch->second)));
    if (avnt.samples)
        out.addFiles(*avnt.samples);
    if (avnt.delay)
        out.add("Delay", fmt::format("{} .. {} ms", avnt.delay->first, avnt.delay->second));
    out.addIfSet("Range", avnt.range);
    if (avnt.hearing)
        out.addIfSet("Hearing", std::optional<std::int16_t>(static_cast<std::int16_t>(*avnt.hearing)));
}

void floorRows(FieldRowWriter& out, const things::FloorRecord& floor, std::uint32_t id) {
    out.add("Index", std::to_string(id), "Maps' floor tiles name the floor by this number.");
    out.add("Minimap colour", colour(floor.minimapColour));
    out.add("Material", hex(floor.material));
    out.add("Flags", hex(floor.flags));
    out.add("Columns x rows", fmt::format("{} x {}", floor.columns, floor.rows));
    out.add("Frames", std::to_string(unsigned{floor.frames}));
    out.add("Images", std::to_string(floor.images.size()));
}

void edgeRows(FieldRowWriter& out, const things::EdgeRecord& edge, std::uint32_t id) {
    out.add("Index", std::to_string(id));
    out.add("Material", hex(edge.material));
    out.add("Flags", hex(edge.flags));
    out.add("Columns x rows", fmt::format("{} x {}", edge.columns, edge.rows));
    out.add("Frames", std::to_string(unsigned{edge.frames}));
    out.add("Images", std::to_string(edge.images.size()));
}

void wallRows(FieldRowWriter& out, const things::WallRecord& wall, std::uint32_t id) {
    out.add("Index", std::to_string(id), "Maps' walls name the material by this number.");
    out.add("Flags", hex(wall.flags), "1 blocks sight, 2 ignored by the line trace, 4 see-through and sprite-sorted.");
    out.add("Material", hex(wall.material));
    out.add("Health", std::to_string(unsigned{wall.health}));
    out.add("Debris", joinText(wall.debris, ", "));
    out.addSound("Open sound", wall.openSound);
    out.addSound("Close sound", wall.closeSound);
    out.addSound("Break sound", wall.breakSound);
    out.add("Random variations", std::to_string(unsigned{wall.randomVariations}));
    std::size_t variants = 0;
    for (const std::vector<things::WallVariant>& list : wall.directions)
        variants += list.size();
    out.add("Variants", std::to_string(variants));
}

void namedImageRows(FieldRowWriter& out, const things::ImageRecord& record) {
    if (record.image) {
        out.add("Image", imageText(*record.image));
    } else if (record.animation) {
        out.add("Kind", record.animation->kindName);
        out.add("Frame delay", std::to_string(unsigned{record.animation->frameDelay}));
        out.add("Frames", std::to_string(record.animation->frames.size()));
    }
}

// Record `id` of one of thing.bin's lists; null without thing.bin or past
// the list's end.
template <class T>
const T* thingAt(const GameFiles& files, std::vector<T> things::ThingDb::*list, std::uint32_t id) {
    return files.things ? at((*files.things).*list, id) : nullptr;
}

// Names and values are the files' bytes; the view gets them as valid text.
void makeValid(std::string& text) {
    if (!isValidUtf8(text))
        text = validUtf8(text);
}

} // namespace

std::vector<FieldRow> recordFields(const GameFiles& files, const RecordRef& ref) {
    std::vector<FieldRow> rows;
    FieldRowWriter out(rows);
    const std::uint32_t id = ref.id;
    switch (ref.kind) {
        case RecordKind::Type:
            if (const auto* type = thingAt(files, &things::ThingDb::types, id))
                typeRows(out, *type, id);
            break;
        case RecordKind::Spell:
            if (const auto* spell = thingAt(files, &things::ThingDb::spells, id))
                spellRows(out, files, *spell);
            break;
        case RecordKind::Ability:
            if (const auto* ability = thingAt(files, &things::ThingDb::abilities, id))
                abilityRows(out, files, *ability);
            break;
        case RecordKind::SoundEvent:
            if (const auto* sound = thingAt(files, &things::ThingDb::sounds, id))
                soundEventRows(out, *sound);
            break;
        case RecordKind::Avnt:
            if (const auto* avnt = thingAt(files, &things::ThingDb::soundOverrides, id))
                overrideRows(out, *avnt);
            break;
        case RecordKind::Floor:
            if (const auto* floor = thingAt(files, &things::ThingDb::floors, id))
                floorRows(out, *floor, id);
            break;
        case RecordKind::Edge:
            if (const auto* edge = thingAt(files, &things::ThingDb::edges, id))
                edgeRows(out, *edge, id);
            break;
        case RecordKind::Wall:
            if (const auto* wall = thingAt(files, &things::ThingDb::walls, id))
                wallRows(out, *wall, id);
            break;
        case RecordKind::NamedImage:
            if (const auto* image = thingAt(files, &things::ThingDb::images, id))
                namedImageRows(out, *image);
            break;
        case RecordKind::Weapon:
            itemDefinitionRows(rows, files, false, id);
            break;
        case RecordKind::Armour:
            itemDefinitionRows(rows, files, true, id);
            break;
        case RecordKind::Modifier:
            modifierRows(rows, files, id);
            break;
        case RecordKind::Tuning:
            tuningRows(rows, files, id);
            break;
        case RecordKind::Monster:
            monsterRecordRows(rows, files, id);
            break;
        case RecordKind::SoundSet:
            soundSetRows(rows, files, id);
            break;
        case RecordKind::String:
            stringRows(rows, files, id);
            break;
        case RecordKind::Audio:
            sampleRows(rows, files, id);
            break;
        case RecordKind::File:
        case RecordKind::ImageView:
            break;
    }
    for (FieldRow& row : rows) {
        makeValid(row.label);
        makeValid(row.value);
        makeValid(row.note);
        for (std::string& file : row.files)
            makeValid(file);
    }
    return rows;
}

} // namespace videotools::content
