#include "qorcontent/gamefiles/table_fields.h"

#include "qor/strings/text_conversion.h"
#include "qor/tables/sound_set_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace videotools::content {

namespace things = qor::things;

namespace {

template <class T>
const T* at(const std::vector<T>& list, std::uint32_t id) {
    return id < list.size() ? &list[id] : nullptr;
}

const qor::strings::StringTable* stringTable(const GameFiles& files) {
    return files.strings ? &*files.strings : nullptr;
}

void addStringKey(FieldRowWriter& out, const GameFiles& files, std::string label, const std::string& key) {
    out.add(std::move(label), key, stringText(stringTable(files), key));
}

std::string hex(std::uint32_t value) {
    return fmt::format("0x{:X}", value);
}

constexpr std::array<std::string_view, 4> kColourSlots = {"EFFECTIVENESS", "MATERIAL", "PRIMARYENCHANTMENT",
                                                          "SECONDARYENCHANTMENT"};

// Decibels of a level where 1 is full scale; silence is -120.0 dB.
double decibels(double level) {
    return level > 0 ? 20.0 * std::log10(level) : -120.0;
}

// One decimal, without the minus sign a level just below full scale would
// round to.
std::string oneDecimal(double value) {
    std::string text = fmt::format("{:.1f}", value);
    if (text == "-0.0")
        text = "0.0";
    return text;
}

} // namespace

void itemDefinitionRows(std::vector<FieldRow>& rows, const GameFiles& files, bool armour, std::uint32_t id) {
    if (!files.modifiers)
        return;
    const things::ItemDef* def = at(armour ? files.modifiers->armors : files.modifiers->weapons, id);
    if (!def)
        return;
    FieldRowWriter out(rows);
    for (std::size_t k = 0; k < def->colours.size(); ++k) {
        const things::Rgb& c = def->colours[k];
        out.add(fmt::format("COLOR{}", k + 1), fmt::format("{} {} {}", c[0], c[1], c[2]));
    }
    for (std::size_t k = 0; k < kColourSlots.size(); ++k) {
        const unsigned slot = def->colourSlots[k];
        out.add(std::string(kColourSlots[k]), slot ? fmt::format("COLOR{}", slot) : std::string("none"));
    }
    out.add("CLASSUSE", def->classesGiven ? std::to_string(unsigned{def->classes}) : std::string("anyone"));
    addStringKey(out, files, "DESC", def->description);
    if (armour) {
        out.add("ARMOR_VALUE", floatText(def->armorValue));
    } else {
        out.add("DAMAGE_MIN", std::to_string(def->damageMin));
        out.add("DAMAGE_COEFFICIENT", floatText(def->damageCoefficient));
        out.add("REQUIRED_STRENGTH", std::to_string(def->requiredStrength));
        out.add("RANGE", floatText(def->range));
    }
    out.add("DURABILITY", std::to_string(def->durability));
}

void modifierRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    if (!files.modifiers)
        return;
    const things::Modifier* modifier = at(files.modifiers->modifiers, id);
    if (!modifier)
        return;
    FieldRowWriter out(rows);
    out.add("Section", modifier->section);
    out.add("Id", std::to_string(unsigned{modifier->id}),
            "The number items carry for it (network and saves): its place among all modifiers.");
    const things::Rgb& c = modifier->colour;
    out.add("COLOR", fmt::format("{} {} {}", c[0], c[1], c[2]));
    addStringKey(out, files, "DESC", modifier->primaryDesc);
    if (!modifier->secondaryDesc.empty())
        addStringKey(out, files, "SECONDARYDESC", modifier->secondaryDesc);
    if (!modifier->identifyDesc.empty())
        addStringKey(out, files, "IDENTIFYDESC", modifier->identifyDesc);
    // The map orders the effects by their names' bytes.
    for (const auto& [effect, amount] : modifier->amounts)
        out.add("Effect", fmt::format("{} {}", effect, floatText(amount)));
    out.add("ALLOWED_WEAPONS", hex(modifier->allowedWeapons));
    out.add("ALLOWED_ARMOR", hex(modifier->allowedArmor));
    out.add("ALLOWED_POSITION", std::to_string(unsigned{modifier->allowedPosition}));
    out.add("WORTH", std::to_string(modifier->worth));
}

void tuningRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    if (!files.gameData)
        return;
    const things::GameData::Entry* entry = at(files.gameData->entries, id);
    if (!entry)
        return;
    FieldRowWriter out(rows);
    out.add("Name", entry->name);
    out.add("Game",
            entry->kind == 1   ? "SOLO"
            : entry->kind == 2 ? "ARENA"
                               : "both",
            "SOLO lines are for the solo game, ARENA lines for network games, unprefixed lines for both.");
    const std::vector<float>& values = entry->values;
    for (std::size_t i = 0; i < values.size(); ++i)
        out.add(values.size() == 1 ? std::string("Value") : fmt::format("Value {}", i + 1), floatText(values[i]));
}

void monsterRecordRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    const things::MonsterRecord* solo = files.soloMonsters ? at(files.soloMonsters->records, id) : nullptr;
    const things::MonsterRecord* arena = solo && files.arenaMonsters ? files.arenaMonsters->find(solo->name) : nullptr;
    monsterRows(rows, solo, arena);
}

void soundSetRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    if (!files.soundSets)
        return;
    const things::SoundSet* set = at(files.soundSets->records, id);
    if (!set)
        return;
    FieldRowWriter out(rows);
    for (std::size_t k = 0; k < qor::things::soundEventNames.size(); ++k)
        out.add(std::string(qor::things::soundEventNames[k]), soundText(static_cast<std::int32_t>(set->sounds[k + 1])));
}

void stringRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    if (!files.strings)
        return;
    const qor::strings::StringTable::Label* label = at(files.strings->labels, id);
    if (!label)
        return;
    FieldRowWriter out(rows);
    out.add("Label", label->name);
    const std::size_t count = label->strings.size();
    for (std::size_t i = 0; i < count; ++i) {
        const qor::strings::StringTable::Entry& entry = label->strings[i];
        out.add(count == 1 ? std::string("Text") : fmt::format("Variant {}", i + 1), qor::strings::toUtf8(entry.text));
        if (!entry.extra.empty())
            out.add("Speech file", entry.extra);
    }
}

std::string loudnessText(const std::vector<std::int16_t>& samples) {
    std::uint64_t peak = 0;
    std::uint64_t squares = 0;
    for (const std::int16_t s : samples) {
        const auto magnitude = static_cast<std::uint64_t>(std::abs(int{s}));
        peak = std::max(peak, magnitude);
        squares += magnitude * magnitude;
    }
    const double n = static_cast<double>(samples.size());
    const double peakLevel = static_cast<double>(peak) / 32768.0;
    const double rmsLevel = samples.empty() ? 0.0 : std::sqrt(static_cast<double>(squares) / n) / 32768.0;
    return fmt::format("peak {} dB, RMS {} dB", oneDecimal(decibels(peakLevel)), oneDecimal(decibels(rmsLevel)));
}

void sampleRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id) {
    if (!files.audio)
        return;
    qor::audio::AudioBag& bag = *files.audio;
    if (id >= bag.entries.size())
        return;
    const qor::audio::AudioBag::Entry entry = bag.entries[id];
    FieldRowWriter out(rows);
    out.add("Name", entry.name);
    out.add("Rate", fmt::format("{} Hz", entry.sampleRate));
    out.add("Channels", (entry.flags & 1) ? "2" : "1");
    if (entry.flags & 8)
        out.add("Format", fmt::format("IMA ADPCM, {}-byte blocks", entry.blockSize));
    else
        out.add("Format", (entry.flags & 4) ? "16-bit PCM" : "8-bit PCM");
    out.add("Size", fmt::format("{} bytes", entry.length));

    // A hostile bag can claim hundreds of megabytes for one entry, and ADPCM
    // decodes to four times its size: such a sample is not decoded on a click.
    if (entry.length > kMaxMeasuredSampleBytes) {
        out.add("Loudness", fmt::format("not measured (a sample of {} bytes)", entry.length));
        return;
    }
    qor::audio::PcmPtr pcm;
    try {
        pcm = bag.sample(id);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        out.add("Loudness", std::string("can't decode: ") + e.what());
        return;
    }
    const std::uint64_t frames = pcm->channels == 0 ? 0 : pcm->samples.size() / pcm->channels;
    const std::uint32_t rate = pcm->sampleRate == 0 ? 1 : pcm->sampleRate;
    out.add("Length", fmt::format("{:.2f} s", static_cast<double>(frames) / rate));
    out.add("Loudness", loudnessText(pcm->samples), "Full scale is 0 dB.");
}

} // namespace videotools::content
