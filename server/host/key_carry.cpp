// The carry rules over the map layer's id fix-ups, whose modes share the codes.

#include "server/host/key_carry.h"

#include "server/maps/carried_objects.h"

namespace qor::server {

std::uint32_t remapObjectId(const KeyCarry* carry, std::uint32_t id, CarryRule rule) {
    remapObjectField(carry, &id, static_cast<int>(rule));
    return id;
}

void remapObjectIds(const KeyCarry* carry, std::vector<std::uint32_t>& list, CarryRule rule) {
    const int mode = static_cast<int>(rule);
    // Codes past Keep other than Untouched act as Keep.
    if (mode == 6 || (mode >= 4 && carry))
        return;
    qor::server::remapObjectIds(carry, list, mode);
}

} // namespace qor::server
