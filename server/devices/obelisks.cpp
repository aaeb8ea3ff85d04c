#include "server/devices/obelisks.h"

#include "server/combat/damage.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t staffOblivionOrb = 1u << 26;
constexpr std::uint32_t soundManaRecharge = 230;

thread_local std::vector<ServerObject*> playerScratch;

bool rechargeableStaff(const ServerObject& w) {
    return w.hasClass(WAND) && (w.subclasses & weapon_subclass::MAGIC_STAVES) != 0;
}

// The replenishment of a modifier slot; none when the slot is empty or its
// modifier has no such effect (a present value of any sign is the answer).
std::optional<std::int32_t> modifierReplenishment(const qor::things::ModifierDb& modifiers, std::uint8_t slot) {
    const qor::things::Modifier* m = modifiers.byId(slot);
    if (m == nullptr)
        return std::nullopt;
    const auto it = m->amounts.find("ReplenishmentEffect");
    if (it == m->amounts.end())
        return std::nullopt;
    return qor::floatToInt32(it->second);
}

struct Feeding {
    Fight& ctx;
    ServerObject& obelisk;

    void bookkeeping() {
        if (obelisk.param % 8 == 0)
            obelisk.resendMask = -1;
        if (ctx.frame - obelisk.timer > 15) {
            ctx.world.playSound(soundManaRecharge, obelisk);
            obelisk.timer = ctx.frame;
        }
    }

    void giveMana(ServerObject& player, bool recharging) {
        World& w = ctx.world;
        PlayerData& pd = *player.playerData;
        if (w.flags & world_flag::Quest) {
            // A character of all classes takes the conjurer's maximum mana.
            const char* key = pd.allClasses            ? "ConjurerMaxMana"
                              : pd.characterClass == 0 ? "WarriorMaxMana"
                              : pd.characterClass == 1 ? "WizardMaxMana"
                                                       : "ConjurerMaxMana";
            const std::int64_t filled = static_cast<std::int64_t>(pd.mana) + qor::floatToInt32(w.gameNumber(key));
            pd.mana = static_cast<std::uint16_t>(std::clamp<std::int64_t>(filled, 0, pd.maxMana));
            if (ctx.frame % 15 == 0)
                w.playSound(soundManaRecharge, obelisk);
            if (recharging)
                bookkeeping();
            return;
        }
        pd.mana = static_cast<std::uint16_t>(std::min<std::int32_t>(pd.mana + 1, pd.maxMana));
        --obelisk.param;
        bookkeeping();
    }

    bool wantsMana(const ServerObject& player) const {
        return obelisk.param > 0 && player.playerData->mana < player.playerData->maxMana;
    }

    void recharge(ServerObject& player, ServerObject& weapon, std::int32_t rate) {
        World& w = ctx.world;
        bool recharging = true;
        if (w.flags & world_flag::Quest) {
            recharging = false;
            if (ctx.frame % 15 == 0)
                w.playSound(soundManaRecharge, obelisk);
        } else {
            --obelisk.param;
        }
        // Held to 0..100: a negative or out-of-range rate from the tables
        // (the least integer for what does not fit) must not wrap the
        // percent and with it the charges.
        weapon.chargePercent = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(weapon.chargePercent) + rate, 0, 100));
        const auto charges =
            static_cast<std::uint8_t>(static_cast<std::int64_t>(weapon.chargePercent) * weapon.maxCharges / 100);
        if (charges != weapon.charges) {
            weapon.charges = charges;
            qor::net::ReportCharges report{};
            report.item = static_cast<std::uint16_t>(weapon.id);
            report.charges = weapon.charges;
            report.fullCharges = weapon.maxCharges;
            w.queueMessage(qor::net::encodeToBytes(report), 1, player.id);
        }
        if (wantsMana(player))
            giveMana(player, recharging);
        else if (recharging)
            bookkeeping();
    }
};

} // namespace

std::int32_t replenishRate(Fight& ctx, const ServerObject* weapon) {
    if (weapon == nullptr)
        return 0;
    if (weapon->hasClass(WAND) && (weapon->subclasses & staffOblivionOrb))
        return qor::floatToInt32(ctx.world.gameNumber("OblivionStaffRechargeRate"));
    if (ctx.modifiers == nullptr)
        return 0;
    for (std::size_t slot : {2u, 3u}) {
        if (const auto rate = modifierReplenishment(*ctx.modifiers, weapon->modifiers[slot]))
            return *rate;
    }
    return 0;
}

void obeliskUpdate(Fight& ctx, ServerObject& obelisk) {
    World& w = ctx.world;
    Feeding feeding{ctx, obelisk};
    bool present = false;
    for (ServerObject* player : w.playersBySlot(playerScratch)) {
        if (player == nullptr || !player->playerData || player->hasFlag(DEAD | DESTROYED))
            continue;
        if (obelisk.team != 0 && player->team != obelisk.team)
            continue;
        const float dx = player->x - obelisk.x, dy = player->y - obelisk.y;
        if (!(dx * dx + dy * dy < 2500) || !w.seams->motion->canSee(w, obelisk, *player))
            continue;
        present = true;
        if (obelisk.param <= 0)
            continue;
        const std::uint32_t weaponId = player->playerData->weaponId;
        ServerObject* weapon = weaponId ? w.objectById(weaponId) : nullptr;
        std::int32_t rate = replenishRate(ctx, weapon);
        bool recharges = rate != 0;
        if ((w.flags & world_flag::Arena) && !(w.flags & world_flag::Quest)) {
            rate = 1;
            recharges = weapon != nullptr;
        }
        if (recharges && weapon && rechargeableStaff(*weapon) && weapon->chargePercent <= 99)
            feeding.recharge(*player, *weapon, rate);
        else if (feeding.wantsMana(*player))
            feeding.giveMana(*player, false);
    }
    if (!present && ctx.frame % 15 == 0 && obelisk.param <= 49) {
        const std::int32_t old = obelisk.param++;
        if (old % 8 == 0)
            obelisk.resendMask = -1;
    }
}

} // namespace qor::server
