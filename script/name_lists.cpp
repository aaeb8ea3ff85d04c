#include "script/name_lists.h"

#include "qor/audio/sound_names.h"
#include "qor/audio/sound_settings.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"
#include "script/script_name_tables.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace qor::script {

namespace {

constexpr std::uint32_t kLastSoundId = 1022;
constexpr std::uint32_t kLastSpellId = 136;
constexpr std::size_t kMaxDetailBytes = 90;

std::string effectDetail(EffectKind kind) {
    switch (kind) {
        case EffectKind::point:
            return "point at (x1, y1)";
        case EffectKind::ray:
            return "ray from (x1, y1) to (x2, y2)";
        case EffectKind::burst:
            return "burst at (x1, y1); x2 its size";
        case EffectKind::screenShake:
            return "screen shake round (x1, y1); x2 its strength";
        case EffectKind::none:
            break;
    }
    return {};
}

void publish(NameLists& lists, ValueSet set) {
    publishList(lists, set);
}

ValueSet effectList() {
    std::vector<ValueSet::Entry> entries;
    std::vector<std::pair<std::string_view, std::string>> notes;
    for (const FxEffect& e : fxEffects()) {
        if (e.kind != EffectKind::none) {
            entries.push_back({std::string(e.name), effectDetail(e.kind), -1, {}});
            continue;
        }
        notes.emplace_back(e.name, e.code == 0x98 ? "the original sends it from leftover coordinates (OB-055); QoR "
                                                    "Core sends nothing"
                                                  : "it is in the game's list of effects, but Effect doesn't send it");
    }
    ValueSet set(0, MatchMode::caseless, std::move(entries));
    for (auto& [name, note] : notes)
        set.addNote(name, std::move(note));
    return set;
}

// With the thing database, each detail also says how far the world lets the
// sound be heard, or that it has no files to play.
ValueSet soundList(const qor::things::ThingDb* things) {
    std::unique_ptr<qor::audio::SoundSettingTable> table;
    if (things != nullptr) {
        table = std::make_unique<qor::audio::SoundSettingTable>();
        qor::audio::buildSoundTable(*table, *things);
    }
    std::vector<ValueSet::Entry> entries;
    for (std::uint32_t id = 1; id <= kLastSoundId; ++id) {
        std::string_view name = qor::audio::soundName(id);
        if (name.empty())
            continue;
        std::string detail = "sound " + std::to_string(id);
        if (table) {
            const qor::audio::SoundSetting& s = (*table)[id];
            if (s.variants < 1)
                detail += ", no sound files: plays nothing";
            else
                detail += ", heard to " + std::to_string(s.range) + " units";
        }
        entries.push_back({std::string(name), std::move(detail), -1, {}});
    }
    return ValueSet(1, MatchMode::caseless, std::move(entries));
}

} // namespace

ValueSet enchantmentList(const NameSources& sources) {
    std::vector<ValueSet::Entry> entries;
    for (std::uint32_t bit = 0; bit < qor::map::xfer::enchantmentCount; ++bit) {
        std::uint32_t spell = qor::server::enchantmentSpell(bit);
        std::string detail = "no spell gives it";
        if (spell != 0) {
            std::string title = spellTitle(sources, spell);
            detail = "from " + (title.empty() ? std::string(qor::things::spellName(spell)) : title);
        }
        entries.push_back({std::string(qor::map::xfer::enchantmentNames[bit]), std::move(detail), -1, {}});
    }
    return ValueSet(5, MatchMode::exact, std::move(entries));
}

namespace {

// With the palette, each detail also counts the thing types of that class.
ValueSet classList(const std::vector<PaletteType>* palette) {
    std::vector<ValueSet::Entry> entries;
    for (std::size_t bit = 0; bit < qor::things::classNames.size(); ++bit) {
        if (qor::things::classNames[bit].empty())
            continue;
        std::string detail = "class bit " + std::to_string(bit);
        if (palette != nullptr) {
            std::size_t count = 0;
            for (const PaletteType& t : *palette)
                if ((t.classBits >> bit) & 1u)
                    ++count;
            detail += ", " + std::to_string(count) + (count == 1 ? " thing type" : " thing types");
        }
        entries.push_back({std::string(qor::things::classNames[bit]), std::move(detail), -1, {}});
    }
    return ValueSet(6, MatchMode::exact, std::move(entries));
}

ValueSet subclassList() {
    std::vector<ValueSet::Entry> entries;
    std::set<std::string_view> seen;
    for (const SubclassTable& t : subclassTables())
        for (std::size_t bit = 0; bit < t.flags.size(); ++bit)
            if (seen.insert(t.flags[bit]).second)
                entries.push_back(
                    {std::string(t.flags[bit]), std::string(t.kind) + " subclass, bit " + std::to_string(bit), -1, {}});
    return ValueSet(7, MatchMode::exact, std::move(entries));
}

ValueSet dialogTypeList() {
    std::vector<ValueSet::Entry> entries;
    for (const DialogType& d : dialogTypes())
        entries.push_back({std::string(d.name), std::string(d.description), -1, {}});
    return ValueSet(8, MatchMode::exact, std::move(entries));
}

// A type's detail is what the palette shows for it, or the palette's folder
// when it shows no text; a type the palette lacks has none.
ValueSet thingTypeList(const qor::things::ThingDb& things, const std::vector<PaletteType>* palette) {
    std::vector<ValueSet::Entry> entries;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < things.types.size(); ++i) {
        const std::string& name = things.types[i].name;
        if (name.empty() || !seen.insert(name).second)
            continue;
        std::string detail;
        if (palette != nullptr && i < palette->size())
            detail = (*palette)[i].displayName.empty() ? (*palette)[i].folder : (*palette)[i].displayName;
        entries.push_back({name, std::move(detail), static_cast<std::int32_t>(i), {}});
    }
    return ValueSet(2, MatchMode::exact, std::move(entries));
}

bool isPortraitName(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    return end >= 3 && name.substr(end - 3, 3) == "Pic";
}

ValueSet portraitList(const qor::things::ThingDb& things) {
    std::vector<ValueSet::Entry> entries;
    std::unordered_set<std::string_view> seen;
    for (const qor::things::ImageRecord& image : things.images) {
        if (!isPortraitName(image.name) || !seen.insert(image.name).second)
            continue;
        entries.push_back({image.name, image.animation ? "animated portrait" : "portrait", -1, {}});
    }
    return ValueSet(11, MatchMode::exact, std::move(entries));
}

std::string labelDetail(const qor::strings::StringTable::Label& label) {
    if (label.strings.empty())
        return "(empty text)";
    std::string text = qor::strings::toUtf8(label.strings.front().text);
    std::string detail;
    if (text.empty()) {
        detail = "(empty text)";
    } else {
        std::size_t lf = text.find('\n');
        const bool cut = lf != std::string::npos;
        std::string line = text.substr(0, lf);
        std::size_t first = line.find_first_not_of(" \t");
        line = first == std::string::npos ? std::string() : line.substr(first);
        std::size_t last = line.find_last_not_of("\t\n\r ");
        line = last == std::string::npos ? std::string() : line.substr(0, last + 1);
        if (line.size() > kMaxDetailBytes) {
            std::size_t at = kMaxDetailBytes;
            while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
                --at;
            detail = line.substr(0, at) + "...";
        } else {
            detail = cut ? line + " ..." : line;
        }
    }
    if (label.strings.size() > 1)
        detail += "  (" + std::to_string(label.strings.size()) + " variants)";
    return detail;
}

} // namespace

std::string spellTitle(const NameSources& sources, std::uint32_t spellId) {
    if (sources.things == nullptr || sources.strings == nullptr)
        return {};
    const qor::things::SpellRecord* spell = sources.things->spell(spellId);
    if (spell == nullptr || spell->title.empty())
        return {};
    std::optional<std::u16string_view> text = sources.strings->text(spell->title);
    return text ? qor::strings::toUtf8(*text) : std::string();
}

ValueSet spellList(const NameSources& sources, bool withEmptySlot) {
    std::vector<ValueSet::Entry> entries;
    for (std::uint32_t id = 1; id <= kLastSpellId; ++id) {
        std::string_view name = qor::things::spellName(id);
        if (!name.empty())
            entries.push_back({std::string(name), spellTitle(sources, id), -1, {}});
    }
    if (withEmptySlot)
        entries.push_back({"NULL", "an empty slot", -1, {}});
    return ValueSet(withEmptySlot ? 4 : 3, MatchMode::exact, std::move(entries));
}

ValueSet textKeyList(const qor::strings::StringTable& strings, bool journal) {
    std::vector<ValueSet::Entry> entries;
    std::unordered_set<std::string> seen;
    for (const qor::strings::StringTable::Label& label : strings.labels) {
        std::string name;
        if (journal) {
            if (label.name.size() < 9 || asciiLower(label.name.substr(0, 8)) != "journal:")
                continue;
            name = label.name.substr(8);
        } else {
            if (label.name.empty())
                continue;
            name = label.name;
        }
        if (!seen.insert(asciiLower(name)).second)
            continue;
        entries.push_back({std::move(name), labelDetail(label), -1, {}});
    }
    return ValueSet(journal ? 10 : 9, MatchMode::caseless, std::move(entries));
}

void buildNameLists(NameLists& lists, const NameSources& sources) {
    // The palette describes the types of the thing database it was built from.
    const std::vector<PaletteType>* palette = sources.things != nullptr ? sources.palette : nullptr;
    publish(lists, effectList());
    publish(lists, soundList(sources.things));
    publish(lists, spellList(sources, false));
    publish(lists, spellList(sources, true));
    publish(lists, enchantmentList(sources));
    publish(lists, classList(palette));
    publish(lists, subclassList());
    publish(lists, dialogTypeList());
    if (sources.things != nullptr) {
        publish(lists, thingTypeList(*sources.things, palette));
        publish(lists, portraitList(*sources.things));
    }
    if (sources.strings != nullptr) {
        publish(lists, textKeyList(*sources.strings, false));
        publish(lists, textKeyList(*sources.strings, true));
    }
}

} // namespace qor::script
