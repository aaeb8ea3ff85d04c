#include "server/items/item_prices.h"

#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t spellBookSubclass = 0x1;
constexpr std::uint32_t fieldGuideSubclass = 0x2;
constexpr std::uint32_t quiverSubclass = 0x2;
constexpr std::uint32_t shurikenSubclass = 0x80;
constexpr std::uint32_t chargedStaffMask = 0x47F0000;
constexpr std::uint32_t pricedClasses = WEAPON | ARMOR | WAND | FLAG;
constexpr std::uint32_t respawnOutfitFlag = 0x1;
constexpr std::uint8_t noModifier = 255;
constexpr int lastSpell = 136;

constexpr std::array<std::string_view, 19> questItems{
    "BookOfOblivion",        "OblivionHalberd",   "OblivionHeart",
    "OblivionWierdling",     "OblivionOrb",       "AmuletOfClarity",
    "AmuletOfTeleportation", "BridgeGuardsBoots", "Spectacles",
    "MatildasCloak",         "ThaviusStaff",      "BlueOrbKeyOfTheLich",
    "RedOrbKeyOfTheLich",    "SilverKey",         "GoldKey",
    "SapphireKey",           "RubyKey",           "SponsorshipLetter",
    "MayorsScepter",
};

std::string_view typeName(const ServerObject& item) {
    return item.typeAtom ? item.typeAtom->view() : std::string_view{};
}

// A float truncated toward zero into [lo, hi]; NaN gives lo.
std::int64_t truncateClamped(double value, std::int64_t lo, std::int64_t hi) {
    if (!(value >= static_cast<double>(lo)))
        return lo;
    if (value >= static_cast<double>(hi))
        return hi;
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int32_t truncatedPrice(float w) {
    return static_cast<std::int32_t>(truncateClamped(w, 1, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

PriceMultipliers shopMultipliers(const ServerObject* partyA, const ServerObject* partyB) {
    const ServerObject* keeper = partyA;
    if (partyA && partyA->hasClass(PLAYER) && partyA->playerData)
        keeper = partyB;
    if (keeper == nullptr || !keeper->shopData)
        return {};
    return PriceMultipliers{keeper->shopData->sellMultiple, keeper->shopData->buyFraction};
}

std::uint32_t typeWorth(const qor::things::ThingDb* things, std::string_view name) {
    if (things == nullptr)
        return 0;
    const qor::things::ThingType* type = things->find(name);
    if (type == nullptr)
        return 0;
    const auto value = type->lastField("WORTH");
    if (!value)
        return 0;
    // Leading digits only; a worth past the 32-bit range is held at its top.
    std::uint64_t worth = 0;
    std::size_t i = 0;
    while (i < value->size() && (*value)[i] == ' ')
        ++i;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        worth = worth * 10 + static_cast<std::uint64_t>((*value)[i] - '0');
        if (worth > std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(worth);
}

bool isGem(const ServerObject& item) {
    const std::string_view name = typeName(item);
    return name == "Ruby" || name == "Diamond" || name == "Emerald";
}

bool isQuestItem(const ServerObject& item) {
    if (item.typeAtom == nullptr)
        return false;
    return std::find(questItems.begin(), questItems.end(), typeName(item)) != questItems.end();
}

bool World::refuseSale(const ServerObject& player, const ServerObject& item) {
    std::string_view key;
    if (isQuestItem(item))
        key = "Trade.c:CantSellQuestItem";
    else if (typeName(item) == "Glyph")
        key = "Trade.c:CantSellItem";
    else
        return false;
    informText(player, key);
    playSoundNamed("NoCanDo", player, 2, player.id);
    return true;
}

std::int32_t World::price(const qor::things::ModifierDb* mods, std::int32_t mode, const PriceMultipliers* shop,
                          const ServerObject& item) const {
    const bool quest = (flags & world_flag::Quest) != 0;
    float w = static_cast<float>(typeWorth(thingDb, typeName(item)));

    if (item.hasClass(INFO_BOOK)) {
        if (item.subclasses & spellBookSubclass) {
            w = 0;
            if (item.rewardId >= 1 && item.rewardId <= lastSpell && thingDb)
                if (const auto* spell = thingDb->spell(item.rewardId))
                    w = static_cast<float>(spell->price);
            if (quest)
                w *= gameNumber("QuestSpellWorthMultiplier");
            // A worth too large for 16 bits is held at the top, not wrapped.
            w = static_cast<float>(truncateClamped(w, 0, 65535));
        } else if (item.subclasses & fieldGuideSubclass) {
            if (item.guideCreature && thingDb && thingDb->find(item.guideCreature->view()))
                w = static_cast<float>(typeWorth(thingDb, item.guideCreature->view()));
            if (quest)
                w *= gameNumber("QuestGuideWorthMultiplier");
        }
    }

    float full = w;
    if (item.classes & pricedClasses) {
        for (const std::uint8_t id : item.modifiers) {
            if (id == noModifier)
                continue;
            const auto* modifier = mods ? mods->byId(id) : nullptr;
            double worth = modifier ? static_cast<double>(modifier->worth) : 0.0;
            if (quest)
                worth *= static_cast<double>(gameNumber("QuestModifierWorthMultiplier"));
            w = static_cast<float>(static_cast<double>(w) + worth);
        }
        full = w;
        const double c = item.charges;
        if (item.hasClass(WEAPON) && (item.subclasses & (quiverSubclass | shurikenSubclass)) &&
            item.endlessCharges == 0 && item.maxCharges != 0) {
            const float amount = gameNumber(quest ? "DefaultAmmoAmountQuest" : "DefaultAmmoAmount");
            const auto n = truncateClamped(amount, 0, std::numeric_limits<std::int32_t>::max());
            // Without a default amount there is nothing to scale by: the worth stays.
            if (n > 0) {
                if (static_cast<double>(n) < c)
                    w = static_cast<float>(static_cast<double>(w / static_cast<float>(n)) *
                                               (c - static_cast<double>(n)) +
                                           static_cast<double>(w));
                else
                    w = static_cast<float>(c / static_cast<double>(n) * static_cast<double>(w));
            }
        } else if (item.hasClass(WAND) && (item.subclasses & chargedStaffMask) && item.maxCharges != 0) {
            w = static_cast<float>(c / static_cast<double>(item.maxCharges) * static_cast<double>(w));
        }
    }

    if (shop && mode != price_mode::Sell) {
        w *= shop->sellMultiple;
        full *= shop->sellMultiple;
    }
    if (item.maxHealth != 0)
        w = static_cast<float>(static_cast<double>(item.health) / item.maxHealth * static_cast<double>(w));

    if (mode == price_mode::Sell) {
        if (quest) {
            if (shop && !isGem(item)) {
                const float multiple = gameNumber("QuestSellMultiplier");
                w *= multiple;
                full *= multiple;
            }
            if ((item.classes & (WEAPON | ARMOR | WAND)) && (item.itemFlags & respawnOutfitFlag))
                return 1;
        } else if (shop && !isGem(item)) {
            w *= shop->buyFraction;
            full *= shop->buyFraction;
        }
    }

    double d = 0;
    if (w >= 1.0f) {
        full = std::max(full, 1.0f);
        if (mode != price_mode::Repair)
            return truncatedPrice(w);
        d = static_cast<double>(full) - static_cast<double>(w);
    } else {
        if (mode != price_mode::Repair)
            return 1;
        d = full < 1.0f ? 0.0 : static_cast<double>(full) - 1.0;
    }
    const float cost = static_cast<float>(static_cast<double>(gameNumber("RepairCoefficient")) * d);
    return cost < 1.0f ? 1 : truncatedPrice(cost);
}

} // namespace qor::server
