#include "server/spells/chants.h"
#include "server/spells/spell_rules.h"

#include "server/items/item_names.h"
#include "server/world/world.h"

#include "qor/tables/modifier_db.h"

#include <cstdint>

namespace qor::server {

namespace {

using namespace object_class;

constexpr std::uint32_t soundDepletedWand = 222;
constexpr std::uint8_t castLevel = 4;
// Staffs that draw on no charges.
constexpr std::uint32_t staffLightning = 1u << 18;
constexpr std::uint32_t staffOblivionOrb = 1u << 26;

} // namespace

namespace Spells {

bool castFromWand(Fight& ctx, ServerObject& user, ServerObject& item) {
    World& w = ctx.world;
    const std::uint32_t now = ctx.frame;
    if (item.maxCharges != 0 && item.charges == 0) {
        w.playSound(soundDepletedWand, user);
        return false;
    }
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - item.lastUse);
    if (elapsed < static_cast<std::int64_t>(item.chargeDelay) -
                      2 * static_cast<std::int64_t>(wandDelayBonus(ctx.modifiers, item)))
        return false;
    ServerObject* target = &user;
    float x = user.x, y = user.y;
    if (user.playerData) {
        ServerObject* pointed = w.objectById(user.playerData->cursorTarget);
        if (pointed && !pointed->destroyed() && !pointed->deleted)
            target = pointed;
        x = user.playerData->cursorX;
        y = user.playerData->cursorY;
    }
    item.chargesInUse = 1;
    if (!w.seams->spell->castSpell(ctx, static_cast<std::uint32_t>(item.spellId), user, target, castLevel, x, y))
        return true;
    item.lastUse = now;
    if (item.hasClass(WAND) && (item.subclasses & (staffLightning | staffOblivionOrb)))
        return true;
    if (item.maxCharges == 0)
        return true;
    --item.charges;
    item.chargePercent = item.charges * 100 / item.maxCharges;
    if (user.playerData)
        w.queueForPlayer(user, {0x64, static_cast<std::uint8_t>(item.id), static_cast<std::uint8_t>(item.id >> 8),
                                item.charges, item.maxCharges});
    return true;
}

} // namespace Spells

void SpellRules::useStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) {
    Spells::castFromWand(ctx, holder, staff);
}

} // namespace qor::server
