// Buying, selling and repairs in an open shop: the limits that refuse a
// purchase, the hand-over, the shop's stock definitions kept in step with
// what was bought, and the gold report after every change to the purse.

#include "server/items/inventory.h"
#include "server/items/locks.h"
#include "server/items/shops.h"
#include "server/players/player_levels.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t forceOfNatureSubclass = 0x200000;
constexpr std::uint32_t spellOrAbilityBook = 0x1 | 0x4;

std::string_view typeNameOf(const ServerObject& o) {
    return o.typeAtom ? o.typeAtom->view() : std::string_view{};
}

bool isAnkh(const ServerObject& item) {
    return typeNameOf(item) == "AnkhTradable";
}

bool isChargedStaff(const ServerObject& item) {
    return item.hasClass(WAND) && (item.subclasses & item_mask::ChargedStaffs) != 0;
}

bool inInventory(const ServerObject& unit, std::uint32_t id) {
    return id != 0 && std::find(unit.inventory.begin(), unit.inventory.end(), id) != unit.inventory.end();
}

// The carried objects of a type that are not destroyed.
int countCarried(const World& world, const ServerObject& unit, std::uint16_t typeId) {
    int n = 0;
    for (const std::uint32_t id : unit.inventory) {
        const auto it = world.objects.find(id);
        if (it != world.objects.end() && it->second.typeId == typeId && !it->second.destroyed())
            ++n;
    }
    return n;
}

// A game number truncated to 32 bits; out of range or not a number counts as
// the lowest value.
std::int32_t gameLimit(const World& world, std::string_view name) {
    return qor::floatToInt32(static_cast<double>(world.gameNumber(name)));
}

void notEnoughGold(World& world, const ServerObject& player, std::uint32_t shortfall) {
    queueToPlayer(world, player, net::encodeToBytes(net::TradeNotEnoughGold{static_cast<std::uint16_t>(shortfall)}));
}

bool definitionMatches(const qor::things::ThingDb* things, const ShopItem& def, const ServerObject& item) {
    if (def.typeName != typeNameOf(item))
        return false;
    if ((item.classes & item_mask::Modifiable) && def.modifiers != item.modifiers)
        return false;
    if (item.hasClass(INFO_BOOK)) {
        if (item.subclasses & spellOrAbilityBook)
            return def.number == item.rewardId;
        const std::string_view guide = item.guideCreature ? item.guideCreature->view() : std::string_view{};
        const std::string_view wanted =
            (things && things->find(def.bookName)) ? std::string_view(def.bookName) : std::string_view{};
        return guide == wanted;
    }
    return true;
}

void countDownDefinition(Fight& ctx, const Trade& trade, const ServerObject& item) {
    ServerObject* keeper = shopKeeper(ctx.world, trade);
    if (!keeper)
        return;
    if (!keeper->shopData)
        keeper->shopData.make();
    auto& defs = keeper->shopData->items;
    const auto it = std::find_if(defs.begin(), defs.end(),
                                 [&](const ShopItem& def) { return definitionMatches(ctx.things, def, item); });
    if (it == defs.end())
        return;
    if (it->count <= 1)
        defs.erase(it);
    else
        --it->count;
}

// A bought object into the player's hands: straight into the inventory, or
// through its type's pickup handler. Whether the trade still exists.
bool handOver(Fight& ctx, ServerObject& player, std::uint32_t tradeId, ServerObject& object, bool stack) {
    World& w = ctx.world;
    const bool direct = stack ? object.pickupAtom == nullptr
                              : (object.classes & (FOOD | INFO_BOOK)) != 0 || object.pickupAtom == nullptr;
    if (direct) {
        Items::of(ctx).addToInventory(player, object, true);
        if (!stack)
            w.playSoundNamed("TreasurePickup", player, 2, player.id);
        return true;
    }
    const std::uint32_t id = object.id;
    Items::of(ctx).pickUpByHandler(player, object, true);
    const auto it = w.objects.find(id);
    if (it != w.objects.end() && it->second.holderId == 0 && !it->second.deleted)
        noteDeletion(w, it->second);
    return tradeById(w, tradeId) != nullptr;
}

} // namespace

bool buyItem(Fight& ctx, ServerObject& player, std::uint32_t tradeId, std::uint32_t gold, ServerObject& item,
             bool stack) {
    World& w = ctx.world;
    Trade* trade = tradeById(w, tradeId);
    if (!trade || !player.playerData)
        return false;
    const auto price = static_cast<std::uint32_t>(tradePrice(w, ctx.modifiers, price_mode::Buy, trade, item));
    if (gold < price) {
        notEnoughGold(w, player, price - gold);
        return false;
    }
    const bool quest = (w.flags & world_flag::Quest) != 0;
    if (item.hasClass(FOOD)) {
        const int limit = (w.flags & (world_flag::Solo | world_flag::Quest)) ? 9 : 3;
        if (countCarried(w, player, item.typeId) >= limit) {
            w.informText(player, "pickup.c:MaxSameItem");
            return false;
        }
    }
    if (isAnkh(item) && player.playerData->extraLives >= gameLimit(w, "MaxExtraLives")) {
        informKey(w, player, "pickup.c:MaxTradableAnkhsReached");
        w.playSoundNamed("NoCanDo", player, 0, 0);
        return false;
    }
    // Gems and ankhs of a quest shop never run out: a fresh copy goes out.
    const bool endless = quest && (isGem(item) || isAnkh(item));
    ServerObject* handed = &item;
    if (quest) {
        if (item.hasClass(WAND) && (item.subclasses & forceOfNatureSubclass) &&
            countCarried(w, player, item.typeId) >= gameLimit(w, "ForceOfNatureStaffLimit")) {
            informKey(w, player, "pickup.c:MaxSameItem");
            w.playSoundNamed("NoCanDo", player, 0, 0);
            return false;
        }
        if (endless)
            handed = makeStockItem(ctx, typeNameOf(item));
    }
    const std::uint32_t itemId = item.id;
    if (handed && ctx.things) {
        if (ServerObject* object = restoreFromTradeStore(w, handed->id)) {
            if (!handOver(ctx, player, tradeId, *object, stack)) {
                spendGold(player, price);
                sendGoldReport(w, player);
                return false;
            }
        }
    }
    trade = tradeById(w, tradeId);
    if (!trade)
        return false;
    if (const ServerObject* bought = tradeObject(w, itemId))
        countDownDefinition(ctx, *trade, *bought);
    if (!endless) {
        auto& stock = trade->stock;
        const auto it = std::find_if(stock.begin(), stock.end(), [&](const TradeEntry& e) { return e.id == itemId; });
        if (it != stock.end()) {
            stock.erase(it);
            if (ServerObject* p = shopPlayer(w, *trade))
                queueToPlayer(w, *p, net::encodeToBytes(net::TradeShopRemoveItem{static_cast<std::uint16_t>(itemId)}));
        }
    }
    spendGold(player, price);
    sendGoldReport(w, player);
    return true;
}

void sellItem(Fight& ctx, ServerObject& player, Trade& trade, ServerObject& item) {
    World& w = ctx.world;
    const auto price = static_cast<std::uint32_t>(tradePrice(w, ctx.modifiers, price_mode::Sell, &trade, item));
    if (ctx.things)
        Items::of(ctx).takeOutOfInventory(player, item);
    // A sold item leaves the game; it does not join the shop's goods.
    if (!item.deleted)
        noteDeletion(w, item);
    w.giveGold(player, price);
    sendGoldReport(w, player);
}

void repairItem(Fight& ctx, ServerObject& player, Trade& trade, ServerObject& item) {
    World& w = ctx.world;
    if (!player.playerData)
        return;
    const auto cost = static_cast<std::uint32_t>(tradePrice(w, ctx.modifiers, price_mode::Repair, &trade, item));
    // A repair is paid like a purchase: a purse that cannot cover it gets
    // nothing done.
    if (player.playerData->gold < cost) {
        notEnoughGold(w, player, cost - player.playerData->gold);
        return;
    }
    spendGold(player, cost);
    item.resendMask = -1;
    item.health = item.maxHealth;
    const std::uint16_t ref = item.networkNumber();
    if (item.maxHealth != 0)
        queueToPlayer(w, player, net::encodeToBytes(net::ReportItemHealth{ref, item.maxHealth, item.maxHealth}));
    if (isChargedStaff(item) && item.chargePercent <= 99) {
        item.chargePercent = std::min(item.chargePercent + 100, 100);
        const auto due = static_cast<std::uint8_t>(item.chargePercent * item.maxCharges / 100);
        if (due != item.charges) {
            item.charges = due;
            queueToPlayer(w, player, net::encodeToBytes(net::ReportCharges{ref, item.charges, item.maxCharges}));
        }
    }
    sendGoldReport(w, player);
    w.playSoundNamed("ShopRepairItem", player, 2, player.id);
}

void shopRequest(Fight& ctx, ServerObject& player, std::uint32_t tradeId, std::uint8_t code, std::uint16_t argument,
                 std::uint8_t count) {
    World& w = ctx.world;
    Trade* trade = tradeById(w, tradeId);
    if (!trade || !player.playerData)
        return;
    // The sub-codes that name an item of the player's inventory.
    ServerObject* carried = inInventory(player, argument) ? w.objectById(argument) : nullptr;

    switch (code) {
        case trade_code::BuyItem: {
            if (argument == 0)
                return;
            const auto it = std::find_if(trade->stock.begin(), trade->stock.end(),
                                         [&](const TradeEntry& e) { return e.id == argument; });
            if (it == trade->stock.end())
                return;
            if (ServerObject* item = tradeObject(w, it->id))
                buyItem(ctx, player, tradeId, player.playerData->gold, *item, false);
            return;
        }
        case trade_code::BuyStack:
            for (int n = 0; n < count; ++n) {
                trade = tradeById(w, tradeId);
                if (!trade)
                    return;
                ServerObject* item = nullptr;
                for (const TradeEntry& e : trade->stock) {
                    ServerObject* o = tradeObject(w, e.id);
                    if (o && o->typeId == argument) {
                        item = o;
                        break;
                    }
                }
                if (!item || !buyItem(ctx, player, tradeId, player.playerData->gold, *item, true))
                    return;
            }
            return;
        case trade_code::SellItem:
            if (!carried || w.refuseSale(player, *carried))
                return;
            sellItem(ctx, player, *trade, *carried);
            w.playSoundNamed("TreasurePickup", player, 2, player.id);
            return;
        case trade_code::SellStack: {
            int sold = 0;
            for (; sold < count; ++sold) {
                ServerObject* item = nullptr;
                for (const std::uint32_t id : player.inventory) {
                    ServerObject* o = w.objectById(id);
                    if (o && o->typeId == argument) {
                        item = o;
                        break;
                    }
                }
                // Selling by the stack follows the same rule as selling one.
                if (!item || w.refuseSale(player, *item))
                    break;
                if ((trade = tradeById(w, tradeId)) == nullptr)
                    break;
                sellItem(ctx, player, *trade, *item);
            }
            if (sold == count)
                w.playSoundNamed("TreasurePickup", player, 2, player.id);
            return;
        }
        case trade_code::RepairItem:
            if (carried)
                repairItem(ctx, player, *trade, *carried);
            return;
        case trade_code::AskSellPrice:
            if (!carried || w.refuseSale(player, *carried))
                return;
            queueToPlayer(w, player,
                          net::encodeToBytes(net::TradeSellPriceOffer{
                              argument, static_cast<std::uint32_t>(
                                            tradePrice(w, ctx.modifiers, price_mode::Sell, trade, *carried))}));
            return;
        case trade_code::AskRepairCost: {
            if (!carried)
                return;
            const bool staffToCharge = isChargedStaff(*carried) && carried->charges < carried->maxCharges;
            if (!staffToCharge && (carried->maxHealth == 0 || carried->health == carried->maxHealth)) {
                w.playSoundNamed("NoCanDo", player, 0, 0);
                return;
            }
            queueToPlayer(w, player,
                          net::encodeToBytes(net::TradeRepairCostOffer{
                              argument, static_cast<std::uint32_t>(
                                            tradePrice(w, ctx.modifiers, price_mode::Repair, trade, *carried))}));
            return;
        }
        default:
            return;
    }
}

} // namespace qor::server
