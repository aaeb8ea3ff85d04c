#include "qor/player/spell_sets.h"

#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <stdexcept>
#include <string>

namespace qor::player {

namespace {

constexpr std::array<std::string_view, 6> abilityNames = {
    "ABILITY_INVALID", "ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY",
    "ABILITY_HARPOON", "ABILITY_TREAD_LIGHTLY",    "ABILITY_EYE_OF_THE_WOLF",
};

// A new slot's flag: the spell is one of those the screen marks.
constexpr std::uint32_t markedSpellFlags = 0x200 | 0x400;

constexpr std::array<std::array<std::int32_t, 5>, 3> wizardDefaults = {{
    {4, 51, 50, 27, 41},
    {4, 51, 43, 27, 41},
    {39, 51, 50, 16, 41},
}};
constexpr std::array<std::array<std::int32_t, 5>, 3> conjurerDefaults = {{
    {83, 92, 58, 29, 41},
    {87, 74, 128, 58, 41},
    {4, 77, 52, 58, 41},
}};

bool markedSpell(const things::ThingDb* db, std::int32_t id) {
    if (!db || id <= 0)
        return false;
    const things::SpellRecord* record = db->spell(static_cast<std::uint32_t>(id));
    return record && (record->flags & markedSpellFlags) != 0;
}

std::int32_t spellNumber(std::string_view name) {
    auto id = things::spellId(name);
    return id ? static_cast<std::int32_t>(*id) : 0;
}

} // namespace

std::string_view abilityName(std::int32_t id) {
    return id >= 0 && id < static_cast<std::int32_t>(abilityNames.size()) ? abilityNames[static_cast<std::size_t>(id)]
                                                                          : abilityNames[0];
}

std::int32_t abilityId(std::string_view name) {
    for (std::int32_t id = 1; id < static_cast<std::int32_t>(abilityNames.size()); ++id)
        if (abilityNames[static_cast<std::size_t>(id)] == name)
            return id;
    return 0;
}

Gui::Slot slotFromSpell(bool warrior, const SpellSets::Slot& slot) {
    Gui::Slot out;
    if (warrior) {
        out.name = std::string(abilityName(slot.id));
    } else {
        std::string_view name = slot.id > 0 ? things::spellName(static_cast<std::uint32_t>(slot.id)) : "";
        out.name = std::string(name.empty() ? things::spellName(0) : name);
    }
    out.flag = slot.flag ? 1 : 0;
    return out;
}

Gui makeGui(const SpellSets& sets, std::uint8_t characterClass) {
    Gui gui;
    gui.version = 3;
    gui.characterClass = characterClass;
    const bool warrior = characterClass == 0;
    for (std::size_t s = 0; s < 5; ++s)
        for (std::size_t i = 0; i < 5; ++i)
            gui.sets[s][i] = slotFromSpell(warrior, sets.sets[s][i]);
    if (!warrior)
        for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t i = 0; i < 3; ++i)
                gui.trapSets[s][i] = slotFromSpell(false, sets.trapSets[s][i]);
    gui.currentSet = sets.currentSet;
    gui.currentTrapSet = sets.currentTrapSet;
    gui.creatureCommand = sets.creatureCommand;
    return gui;
}

SpellSets spellSetsFromGui(const Gui& gui) {
    SpellSets sets;
    const bool warrior = gui.characterClass == 0;
    for (std::size_t s = 0; s < 5; ++s)
        for (std::size_t i = 0; i < 5; ++i) {
            const Gui::Slot& slot = gui.sets[s][i];
            sets.sets[s][i] = {warrior ? abilityId(slot.name) : spellNumber(slot.name), (slot.flag & 1) != 0};
        }
    if (!warrior)
        for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t i = 0; i < 3; ++i) {
                const Gui::Slot& slot = gui.trapSets[s][i];
                sets.trapSets[s][i] = {spellNumber(slot.name), (slot.flag & 1) != 0};
            }
    sets.currentSet = gui.currentSet < 5 ? gui.currentSet : 0;
    sets.currentTrapSet = gui.currentTrapSet < 3 ? gui.currentTrapSet : 0;
    sets.creatureCommand = gui.creatureCommand;
    return sets;
}

int defaultSpellSetVariants(int characterClass) {
    switch (characterClass) {
        case 0:
            return 1;
        case 1:
        case 2:
            return 3;
        default:
            return 0;
    }
}

SpellSets defaultSpellSets(int characterClass, int variant, const things::ThingDb* db) {
    SpellSets sets;
    if (characterClass == 0) {
        for (std::int32_t i = 0; i < 5; ++i)
            sets.sets[0][static_cast<std::size_t>(i)] = {i + 1, false};
        return sets;
    }
    const auto& table = characterClass == 1 ? wizardDefaults : conjurerDefaults;
    const auto& row = table[static_cast<std::size_t>(((variant % 3) + 3) % 3)];
    for (auto& set : sets.sets)
        for (std::size_t i = 0; i < 5; ++i)
            set[i] = {row[i], markedSpell(db, row[i])};
    return sets;
}

std::uint32_t spellFlags(const things::ThingDb* db, std::int32_t id) {
    if (!db || id <= 0)
        return 0;
    const things::SpellRecord* record = db->spell(static_cast<std::uint32_t>(id));
    return record ? record->flags : 0;
}

bool SpellSets::contains(std::int32_t id) const {
    for (const auto& set : sets)
        for (const Slot& slot : set)
            if (slot.id == id)
                return true;
    return false;
}

void SpellSets::remove(std::int32_t id) {
    for (auto& set : sets)
        for (Slot& slot : set)
            if (slot.id == id)
                slot.id = 0;
}

void SpellSets::assign(int set, int slot, std::int32_t id, const things::ThingDb* db) {
    if (set < 0 || set >= 5 || slot < 0 || slot >= 5)
        throw std::invalid_argument("SpellSets::assign: set " + std::to_string(set) + " slot " + std::to_string(slot) +
                                    " out of range");
    sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(slot)] = {id, id != 0 && markedSpell(db, id)};
}

} // namespace qor::player
