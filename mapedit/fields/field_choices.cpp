#include "mapedit/fields/field_choices.h"

#include "mapedit/fields/field_options.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <algorithm>
#include <string_view>

namespace qor::mapedit {

namespace {

std::vector<std::string> typeNames(const things::ThingDb* db) {
    std::vector<std::string> out;
    if (!db)
        return out;
    out.reserve(db->types.size());
    for (const things::ThingType& t : db->types)
        out.push_back(t.name);
    return out;
}

std::vector<std::string> spellNames() {
    std::vector<std::string> out;
    for (std::uint32_t id = 1; id < things::spellCount; ++id)
        if (const std::string_view name = things::spellName(id); !name.empty())
            out.emplace_back(name);
    return out;
}

std::vector<std::string> abilityNames() {
    return {"ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY", "ABILITY_HARPOON", "ABILITY_TREAD_LIGHTLY",
            "ABILITY_EYE_OF_THE_WOLF"};
}

std::vector<std::string> guideCreatureNames() {
    return {things::guideNames.begin(), things::guideNames.end()};
}

bool fits(std::uint32_t allowed, std::uint32_t bit) {
    return allowed == 0 || (allowed & bit) != 0;
}

std::vector<std::string> modifierNames(const things::ModifierDb* db, std::string_view typeName, std::int32_t slot) {
    std::vector<std::string> out;
    if (!db)
        return out;
    const std::uint32_t weapon = things::weaponFlag(typeName);
    const std::uint32_t armor = things::armorFlag(typeName);
    const std::string_view wanted = slot == 0 ? "EFFECTIVENESS" : slot == 1 ? "MATERIAL" : "ENCHANTMENT";
    // Either position for a negative slot; a record allowed in both (3) is
    // offered for neither single position.
    const bool checkPosition = slot >= 2;
    const std::uint8_t position = slot == 2 ? 1 : 2;
    for (const things::Modifier& m : db->modifiers) {
        if (m.section != wanted)
            continue;
        if (checkPosition && m.allowedPosition != 0 && m.allowedPosition != position)
            continue;
        const bool take = weapon != 0 ? fits(m.allowedWeapons, weapon) || (armor != 0 && fits(m.allowedArmor, armor))
                                      : armor == 0 || fits(m.allowedArmor, armor);
        if (take)
            out.push_back(m.name);
    }
    return out;
}

std::vector<std::string> soundSetNames(const things::SoundSetDb* db) {
    std::vector<std::string> out;
    if (!db)
        return out;
    // Content packs may repeat a name: each is offered once. Equal names are
    // equal bytes, so dropping repeats after the sort keeps the list that
    // taking each first occurrence gives.
    std::vector<std::string_view> names;
    names.reserve(db->records.size());
    for (const things::SoundSet& set : db->records)
        names.push_back(set.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    out.assign(names.begin(), names.end());
    return out;
}

} // namespace

std::vector<std::string> fieldChoices(FieldKind kind, const FieldContext& context, std::string_view typeName,
                                      std::int32_t slot) {
    switch (kind) {
        case FieldKind::TypeName:
            return typeNames(context.things);
        case FieldKind::Spell:
            return spellNames();
        case FieldKind::Ability:
            return abilityNames();
        case FieldKind::GuideCreature:
            return guideCreatureNames();
        case FieldKind::Modifier:
            return modifierNames(context.modifiers, typeName, slot);
        case FieldKind::Action:
            return actionNames();
        case FieldKind::SoundSet:
            return soundSetNames(context.soundSets);
        default:
            return {};
    }
}

} // namespace qor::mapedit
