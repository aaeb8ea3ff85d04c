#include "server/world/spell_records.h"

namespace qor::server {

DurationSpell* LastingSpellList::find(std::uint32_t id) noexcept {
    for (DurationSpell& record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

std::uint16_t LastingSpellList::nextSummonId() noexcept {
    const std::uint16_t next = summonCounter;
    summonCounter = summonCounter >= 64999 ? 0 : static_cast<std::uint16_t>(summonCounter + 1);
    return next;
}

} // namespace qor::server
