#include "qorcontent/gamefiles/record_links.h"

#include "qorcontent/gamefiles/display_text.h"

#include "qor/audio/sound_names.h"
#include "qor/core/ascii_case.h"

#include <algorithm>
#include <string>
#include <utility>

namespace videotools::content {

namespace things = qor::things;

namespace {

template <class T>
const T* at(const std::vector<T>& list, std::uint32_t id) {
    return id < list.size() ? &list[id] : nullptr;
}

// The two text fields of a type that name strings, in the order shown.
constexpr std::string_view kTextKeys[] = {"PRETTYNAME", "DESCRIPTION"};

struct Links {
    const GameFiles& files;
    const RecordIndex& index;
    std::vector<RecordLink> out;

    void add(std::string_view literal, std::string_view name, RecordKind kind) {
        addLink(out, index, std::string(literal) + std::string(name), kind, name);
    }

    void type(std::string_view name, std::uint32_t id) {
        if (files.soloMonsters)
            if (const things::MonsterRecord* monster = files.soloMonsters->find(name))
                add("monster.bin: ", monster->name, RecordKind::Monster);
        if (files.soundSets && files.soundSets->find(name))
            add("sound set: ", name, RecordKind::SoundSet);
        if (files.modifiers) {
            if (const things::ItemDef* weapon = files.modifiers->weapon(name))
                add("modifier.bin weapon: ", weapon->name, RecordKind::Weapon);
            if (const things::ItemDef* armour = files.modifiers->armor(name))
                add("modifier.bin armour: ", armour->name, RecordKind::Armour);
        }
        const things::ThingType* type = files.things ? at(files.things->types, id) : nullptr;
        if (!type)
            return;
        for (const std::string_view key : kTextKeys)
            if (const auto value = type->field(key))
                add("string (" + std::string(key) + "): ", *value, RecordKind::String);
        if (const auto loop = type->field("AUDIOLOOP"))
            add("sound event (AUDIOLOOP): ", *loop, RecordKind::SoundEvent);
    }

    void spell(const things::SpellRecord& spell) {
        add("string: ", spell.title, RecordKind::String);
        add("string: ", spell.description, RecordKind::String);
        for (const std::string* sound : {&spell.castSound, &spell.onSound, &spell.offSound})
            if (*sound != "NULL")
                add("sound event: ", *sound, RecordKind::SoundEvent);
    }

    void soundEvent(const things::SoundRecord& sound) {
        for (const std::string& sample : sound.samples)
            add("Audio.bag: ", nameStem(sample), RecordKind::Audio);
    }

    void monster(std::string_view name) {
        add("thing: ", name, RecordKind::Type);
        if (files.soundSets && files.soundSets->find(name))
            add("sound set: ", name, RecordKind::SoundSet);
        if (files.soloMonsters)
            if (const things::MonsterRecord* monster = files.soloMonsters->find(name))
                if (!monster->missileName.empty())
                    add("missile: ", monster->missileName, RecordKind::Type);
    }

    void soundSet(std::string_view name, const things::SoundSet& set) {
        add("thing: ", name, RecordKind::Type);
        if (files.soloMonsters && files.soloMonsters->find(name))
            add("monster.bin: ", name, RecordKind::Monster);
        std::vector<std::string_view> linked;
        for (std::size_t k = 1; k < set.sounds.size(); ++k) {
            if (set.sounds[k] == 0)
                continue;
            const std::string_view sound = qor::audio::soundName(set.sounds[k]);
            if (sound.empty() || std::find(linked.begin(), linked.end(), sound) != linked.end())
                continue;
            linked.push_back(sound);
            add("sound event: ", sound, RecordKind::SoundEvent);
        }
    }

    void string(const qor::strings::StringTable::Label& label) {
        for (const qor::strings::StringTable::Entry& entry : label.strings)
            if (!entry.extra.empty())
                addLink(out, index, "dialog: " + entry.extra + ".wav", RecordKind::File,
                        std::string(nameStem(entry.extra)) + ".wav");
        // Labels of a window's texts begin with the window file's name.
        const std::string_view name(label.name);
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view file = name.substr(0, colon);
            const std::string lowered = qor::lowerAscii(file);
            if (lowered.size() > 3 && lowered.ends_with(".wnd"))
                addLink(out, index, "window: " + std::string(file), RecordKind::File, lowered);
        }
        if (!files.things)
            return;
        for (const things::ThingType& type : files.things->types)
            for (const std::string_view key : kTextKeys)
                if (const auto value = type.field(key); value && qor::equalsIgnoringCase(*value, name))
                    add("thing (" + std::string(key) + "): ", type.name, RecordKind::Type);
    }

    void dialogFile(const std::filesystem::path& path) {
        if (!files.strings)
            return;
        const std::string fileName = path.filename().string();
        const std::string_view stem = nameStem(fileName);
        for (const qor::strings::StringTable::Label& label : files.strings->labels)
            for (const qor::strings::StringTable::Entry& entry : label.strings)
                if (!entry.extra.empty() && qor::equalsIgnoringCase(nameStem(entry.extra), stem)) {
                    add("string: ", label.name, RecordKind::String);
                    break;
                }
    }
};

} // namespace

std::string_view nameStem(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..")
        return last;
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return last;
    return last.substr(0, dot);
}

void addLink(std::vector<RecordLink>& links, const RecordIndex& index, std::string_view text, RecordKind kind,
             std::string_view name) {
    if (name.empty())
        return;
    links.push_back(RecordLink{validUtf8(text), index.find(kind, name)});
}

std::vector<RecordLink> recordLinks(const GameFiles& files, const RecordIndex& index, const RecordRef& ref) {
    const Record* record = index.record(ref);
    if (!record)
        return {};
    Links links{files, index, {}};
    const std::string& name = record->name;
    const std::uint32_t id = ref.id;
    // Each kind reads its own table only for an id inside it: an index and
    // game files that don't belong together give no links, never a read
    // past a table's end.
    switch (ref.kind) {
        case RecordKind::Type:
            links.type(name, id);
            break;
        case RecordKind::Spell:
            if (files.things)
                if (const things::SpellRecord* spell = at(files.things->spells, id))
                    links.spell(*spell);
            break;
        case RecordKind::SoundEvent:
            if (files.things)
                if (const things::SoundRecord* sound = at(files.things->sounds, id))
                    links.soundEvent(*sound);
            break;
        case RecordKind::Weapon:
        case RecordKind::Armour:
            if (files.modifiers &&
                id < (ref.kind == RecordKind::Weapon ? files.modifiers->weapons : files.modifiers->armors).size())
                links.add("thing: ", name, RecordKind::Type);
            break;
        case RecordKind::Modifier:
            if (files.modifiers)
                if (const things::Modifier* modifier = at(files.modifiers->modifiers, id)) {
                    links.add("string: ", modifier->primaryDesc, RecordKind::String);
                    links.add("string: ", modifier->identifyDesc, RecordKind::String);
                }
            break;
        case RecordKind::Monster:
            if (files.soloMonsters && id < files.soloMonsters->records.size())
                links.monster(name);
            break;
        case RecordKind::SoundSet:
            if (files.soundSets)
                if (const things::SoundSet* set = at(files.soundSets->records, id))
                    links.soundSet(name, *set);
            break;
        case RecordKind::String:
            if (files.strings)
                if (const auto* label = at(files.strings->labels, id))
                    links.string(*label);
            break;
        case RecordKind::File:
            if (ref.table == TableType::Dialog && id < files.dialogFiles.size())
                links.dialogFile(files.dialogFiles[id]);
            break;
        case RecordKind::Ability:
        case RecordKind::Avnt:
        case RecordKind::Floor:
        case RecordKind::Edge:
        case RecordKind::Wall:
        case RecordKind::NamedImage:
        case RecordKind::Tuning:
        case RecordKind::Audio:
        case RecordKind::ImageView:
            break;
    }
    return std::move(links.out);
}

} // namespace videotools::content
