// The lookups that join the fixed spell and field-guide tables to the records
// and types of a thing database.
#include "qor/things/thing_db.h"

namespace qor::things {

const SpellRecord* ThingDb::spell(std::uint32_t id) const {
    std::string_view name = spellName(id);
    if (id == 0 || name.empty())
        return nullptr;
    if (indexedSpellCount == static_cast<std::int64_t>(spells.size()) && spellPositions.size() == spellCount) {
        std::int32_t position = spellPositions[id];
        return position < 0 ? nullptr : &spells[static_cast<std::size_t>(position)];
    }
    for (const SpellRecord& record : spells)
        if (record.name == name)
            return &record;
    return nullptr;
}

std::uint32_t ThingDb::spellIdAt(std::size_t position) const {
    if (indexedSpellCount == static_cast<std::int64_t>(spells.size()) && position < spellIds.size())
        return spellIds[position];
    return spellId(spells[position].name).value_or(0);
}

int ThingDb::guideSize(std::uint32_t entry) const {
    constexpr int large = 4;
    if (entry < 1 || entry > guideEntryCount)
        return large;
    const ThingType* type = find(guideNames[entry - 1]);
    if (!type)
        return large;
    auto value = type->field("SUBCLASS");
    if (!value || value->empty())
        return large;
    if (value->find("SMALL_MONSTER") != std::string_view::npos)
        return 1;
    if (value->find("MEDIUM_MONSTER") != std::string_view::npos)
        return 2;
    return large;
}

} // namespace qor::things
