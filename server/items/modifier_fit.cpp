#include "server/items/modifier_fit.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/type_bits.h"
#include "server/world/handler_atom.h"
#include "server/world/server_object.h"

namespace qor::server {

bool modifiersFit(std::uint32_t classes, std::string_view typeName, const std::array<std::uint8_t, 4>& slots,
                  const qor::things::ModifierDb& table) {
    using namespace object_class;
    const bool armour = (classes & ARMOR) != 0;
    const bool weapon = (classes & (WEAPON | WAND)) != 0;
    const std::uint32_t bit =
        armour ? qor::things::armorFlag(typeName) : (weapon ? qor::things::weaponFlag(typeName) : 0u);
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot] == 255)
            continue;
        const qor::things::Modifier* record = table.byId(slots[slot]);
        if (!record || (!armour && !weapon) || record->section != kModifierSlotSections[slot])
            return false;
        if (((armour ? record->allowedArmor : record->allowedWeapons) & bit) == 0)
            return false;
        if (slot >= 2) {
            // A position of 1 or 2 binds the enchantment to that slot; any
            // other value lets it take either.
            const std::uint8_t wanted = slot == 2 ? 1 : 2;
            const std::uint8_t position = record->allowedPosition;
            if ((position == 1 || position == 2) && position != wanted)
                return false;
        }
    }
    return true;
}

bool modifiersFit(const ServerObject& item, const qor::things::ModifierDb& table) {
    const std::string_view type = item.typeAtom ? std::string_view(item.typeAtom->name) : std::string_view();
    return modifiersFit(item.classes, type, item.modifiers, table);
}

} // namespace qor::server
