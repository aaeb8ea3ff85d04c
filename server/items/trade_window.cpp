// The trade window: each side's offered items and gold, the balancing of a
// shop's side with gold, acceptance, the exchange and the cancellation that
// gives everything back.

#include "server/items/inventory.h"
#include "server/items/shops.h"
#include "server/items/trades.h"
#include "server/players/player_levels.h"
#include "server/world/world.h"

#include "qor/net/game_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qor::server {

using namespace object_class;

namespace {

bool isPlayer(const ServerObject* object) {
    return object != nullptr && object->hasClass(PLAYER);
}

// The modifiers as the client sees them: hidden unless the item shows them.
std::array<std::uint8_t, 4> shownModifiers(const ServerObject& item) {
    if ((item.classes & item_mask::Modifiable) != 0)
        return item.modifiers;
    return {255, 255, 255, 255};
}

// "add item to trade", through the catalogue's layout (the type before the id)
// so that host and client read one definition.
std::vector<std::uint8_t> addItemMessage(const ServerObject& item, std::uint32_t value, bool mine) {
    qor::net::TradeAddItem m;
    m.side = static_cast<std::uint8_t>(mine);
    m.type = item.typeId;
    m.item = item.id;
    m.value7 = value;
    m.value11 = shownModifiers(item);
    return qor::net::encodeToBytes(m);
}

std::uint32_t offersValue(const std::vector<TradeEntry>& offers) {
    std::uint32_t sum = 0;
    for (const TradeEntry& e : offers)
        sum += e.price;
    return sum;
}

// The distinct type ids of a side's offers, at most four.
std::vector<std::uint16_t> kindsOf(const World& world, const std::vector<TradeEntry>& offers) {
    std::vector<std::uint16_t> kinds;
    for (const TradeEntry& e : offers) {
        if (kinds.size() == 4)
            break;
        const ServerObject* o = tradeObject(world, e.id);
        if (!o || o->typeId == 0 || std::find(kinds.begin(), kinds.end(), o->typeId) != kinds.end())
            continue;
        kinds.push_back(o->typeId);
    }
    return kinds;
}

// Each party that is a player unit, A first.
template <class F>
void forEachPlayerParty(World& world, const Trade& trade, F&& f) {
    for (const std::uint32_t id : {trade.partyA, trade.partyB})
        if (ServerObject* party = tradeObject(world, id); isPlayerUnit(party))
            f(*party);
}

// The items restored to their owner's inventory and the escrowed gold paid
// back; with no owner the items stay in the world, held by nobody.
void giveBack(Fight& ctx, std::uint32_t ownerId, const std::vector<TradeEntry>& entries, std::uint32_t gold) {
    World& w = ctx.world;
    for (const TradeEntry& e : entries) {
        ServerObject* item = restoreFromTradeStore(w, e.id);
        ServerObject* owner = tradeObject(w, ownerId);
        if (item && owner && ctx.things)
            Items::of(ctx).addToInventory(*owner, *item, true);
    }
    if (ServerObject* owner = tradeObject(w, ownerId); isPlayerUnit(owner))
        w.giveGold(*owner, gold);
}

} // namespace

void sendGoldValues(World& world, const ServerObject& party, const Trade& trade) {
    net::TradeGoldValues m{};
    const bool isA = party.id == trade.partyA;
    if (isA || party.id == trade.partyB) {
        const std::uint32_t myGold = isA ? trade.goldA : trade.goldB;
        const std::uint32_t myValue = isA ? trade.valueA : trade.valueB;
        const std::uint32_t otherValue = isA ? trade.valueB : trade.valueA;
        const std::uint32_t otherGold = isA ? trade.goldB : trade.goldA;
        const ServerObject* other = tradeObject(world, isA ? trade.partyB : trade.partyA);
        m.gold1 = myGold;
        m.gold2 = isPlayerUnit(other) ? 0 : otherValue - myValue;
        m.gold3 = otherGold;
    }
    queueToPlayer(world, party, net::encodeToBytes(m));
}

void sendAcceptState(World& world, const ServerObject& party, const Trade& trade) {
    std::uint8_t state = 0;
    if (party.id == trade.partyA)
        state = static_cast<std::uint8_t>((trade.acceptedA ? 1 : 0) | (trade.acceptedB ? 2 : 0));
    else if (party.id == trade.partyB)
        state = static_cast<std::uint8_t>((trade.acceptedB ? 1 : 0) | (trade.acceptedA ? 2 : 0));
    queueToPlayer(world, party, net::encodeToBytes(net::TradeAcceptState{state}));
}

void balanceGold(World& world, Trade& trade) {
    ServerObject* a = tradeObject(world, trade.partyA);
    ServerObject* b = tradeObject(world, trade.partyB);
    const bool aPlayer = isPlayer(a), bPlayer = isPlayer(b);
    // Trades between players carry no gold.
    if (aPlayer && bPlayer)
        return;
    // A player's escrow goes back to the purse before the balance is drawn
    // again; a shop's side is paid out of nothing.
    bool aMayPay = false, bMayPay = false;
    if (!aPlayer && bPlayer) {
        trade.goldA = 0;
        if (b->playerData)
            world.giveGold(*b, trade.goldB);
        bMayPay = true;
    } else if (aPlayer && !bPlayer) {
        if (a->playerData)
            world.giveGold(*a, trade.goldA);
        trade.goldA = 0;
        aMayPay = true;
    } else {
        trade.goldA = 0;
    }
    trade.goldB = 0;
    trade.valueA = trade.goldA + offersValue(trade.offersA);
    trade.valueB = offersValue(trade.offersB);

    if (trade.valueA < trade.valueB) {
        const std::uint32_t d = trade.valueB - trade.valueA;
        if (aMayPay && a->playerData) {
            const std::uint32_t p = std::min(d, a->playerData->gold);
            trade.valueA += p;
            trade.goldA += p;
            spendGold(*a, p);
        } else {
            trade.goldA += d;
            trade.valueA = trade.valueB;
        }
    } else if (trade.valueB < trade.valueA) {
        const std::uint32_t d = trade.valueA - trade.valueB;
        if (bMayPay && b->playerData) {
            const std::uint32_t p = std::min(d, b->playerData->gold);
            trade.goldB = p;
            trade.valueB += p;
            spendGold(*b, p);
        } else {
            trade.goldB = d;
            trade.valueB = trade.valueA;
        }
    }
}

void autoAccept(World& world, Trade& trade) {
    trade.acceptedA = 0;
    trade.acceptedB = 0;
    const bool aPlayer = isPlayer(tradeObject(world, trade.partyA));
    const bool bPlayer = isPlayer(tradeObject(world, trade.partyB));
    if (aPlayer && !bPlayer)
        trade.acceptedB = trade.valueA >= trade.valueB ? 1 : 0;
    if (!aPlayer)
        trade.acceptedA = trade.valueB >= trade.valueA ? 1 : 0;
}

void offerItem(Fight& ctx, ServerObject& player, Trade& trade, std::uint32_t id) {
    World& w = ctx.world;
    if (id == 0 || std::find(player.inventory.begin(), player.inventory.end(), id) == player.inventory.end())
        return;
    ServerObject* item = w.objectById(id);
    if (!item)
        return;
    std::vector<TradeEntry>* offers = nullptr;
    if (player.id == trade.partyA)
        offers = &trade.offersA;
    else if (player.id == trade.partyB)
        offers = &trade.offersB;
    else
        return;

    const std::vector<std::uint16_t> kinds = kindsOf(w, *offers);
    if (!kinds.empty()) {
        const bool sameKind = std::find(kinds.begin(), kinds.end(), item->typeId) != kinds.end() &&
                              (item->classes & item_mask::Modifiable) == 0;
        if (!sameKind && kinds.size() >= 4)
            return;
    }
    // What goes into a shop's window is sold to the shop: at the sell price
    // and only when it may be sold at all.
    if (trade.isShop && w.refuseSale(player, *item))
        return;
    if (!tradeRoomLeft(w)) {
        forEachPlayerParty(w, trade,
                           [&](ServerObject& party) { w.informText(party, "Trade.c:TradeMaxObjectsReached"); });
        return;
    }
    const std::int32_t mode = trade.isShop ? price_mode::Sell : price_mode::Buy;
    const auto value = static_cast<std::uint32_t>(tradePrice(w, ctx.modifiers, mode, &trade, *item));
    offers->insert(offers->begin(), TradeEntry{id, value});
    balanceGold(w, trade);
    autoAccept(w, trade);
    forEachPlayerParty(w, trade, [&](ServerObject& party) {
        sendGoldValues(w, party, trade);
        queueToPlayer(w, party, addItemMessage(*item, value, party.id == player.id));
        sendAcceptState(w, party, trade);
    });
    if (ctx.things)
        Items::of(ctx).takeOutOfInventory(player, *item);
    takeIntoTradeStore(w, id);
}

void withdrawItem(Fight& ctx, ServerObject& /*player*/, Trade& trade, std::uint32_t id) {
    World& w = ctx.world;
    if (id == 0)
        return;
    std::vector<TradeEntry>* offers = &trade.offersA;
    std::uint32_t ownerId = trade.partyA;
    auto it = std::find_if(offers->begin(), offers->end(), [&](const TradeEntry& e) { return e.id == id; });
    if (it == offers->end()) {
        offers = &trade.offersB;
        ownerId = trade.partyB;
        it = std::find_if(offers->begin(), offers->end(), [&](const TradeEntry& e) { return e.id == id; });
        if (it == offers->end())
            return;
    }
    offers->erase(it);
    if (isPlayer(tradeObject(w, ownerId))) {
        ServerObject* owner = tradeObject(w, ownerId);
        ServerObject* item = restoreFromTradeStore(w, id);
        if (item && ctx.things)
            Items::of(ctx).addToInventory(*owner, *item, true);
    } else if (ServerObject* item = tradeObject(w, id)) {
        if (const auto entry = addToShopStock(w, ctx.modifiers, trade, *item))
            announceShopItem(w, trade, *entry);
        else
            w.tradeStore.erase(id);
    }
    balanceGold(w, trade);
    autoAccept(w, trade);
    forEachPlayerParty(w, trade, [&](ServerObject& party) {
        sendGoldValues(w, party, trade);
        queueToPlayer(w, party, net::encodeToBytes(net::TradeRemoveItem{static_cast<std::uint16_t>(id)}));
        sendAcceptState(w, party, trade);
    });
}

void acceptTrade(Fight& ctx, ServerObject& player, Trade& trade) {
    World& w = ctx.world;
    if (player.id == trade.partyA)
        trade.acceptedA = 1;
    else if (player.id == trade.partyB)
        trade.acceptedB = 1;
    forEachPlayerParty(w, trade, [&](ServerObject& party) { sendAcceptState(w, party, trade); });
    if (!trade.acceptedA || !trade.acceptedB)
        return;

    const std::uint32_t tradeId = trade.id;
    const std::uint32_t partyA = trade.partyA, partyB = trade.partyB;
    const std::vector<TradeEntry> fromA = trade.offersA, fromB = trade.offersB;
    giveTradeItems(ctx, tradeId, partyB, fromA);
    giveTradeItems(ctx, tradeId, partyA, fromB);
    Trade* t = tradeById(w, tradeId);
    if (!t)
        return;
    t->offersA.clear();
    t->offersB.clear();
    if (ServerObject* b = tradeObject(w, partyB); isPlayerUnit(b))
        w.giveGold(*b, t->goldA);
    if (ServerObject* a = tradeObject(w, partyA); isPlayerUnit(a))
        w.giveGold(*a, t->goldB);
    t->valueA = t->valueB = t->goldA = t->goldB = 0;
    if (t->isShop) {
        if (ServerObject* p = shopPlayer(w, *t))
            queueToPlayer(w, *p, net::encodeToBytes(net::TradePrepareP2p{}));
    } else {
        cancelPlayerTrade(ctx, tradeId);
    }
}

void giveTradeItems(Fight& ctx, std::uint32_t tradeId, std::uint32_t receiverId,
                    const std::vector<TradeEntry>& entries) {
    World& w = ctx.world;
    for (const TradeEntry& e : entries) {
        ServerObject* receiver = tradeObject(w, receiverId);
        if (isPlayer(receiver)) {
            ServerObject* item = restoreFromTradeStore(w, e.id);
            if (item && ctx.things)
                Items::of(ctx).addToInventory(*receiver, *item, true);
            continue;
        }
        ServerObject* item = tradeObject(w, e.id);
        if (!item)
            continue;
        Trade* trade = tradeById(w, tradeId);
        const auto entry = trade ? addToShopStock(w, ctx.modifiers, *trade, *item) : std::nullopt;
        if (entry)
            announceShopItem(w, *trade, *entry);
        else
            w.tradeStore.erase(e.id);
    }
}

void returnOffers(Fight& ctx, std::uint32_t ownerId, std::vector<TradeEntry> entries, std::uint32_t gold) {
    giveBack(ctx, ownerId, entries, gold);
    if (ServerObject* owner = tradeObject(ctx.world, ownerId); isPlayerUnit(owner))
        queueToPlayer(ctx.world, *owner, net::encodeToBytes(net::TradeCloseP2p{}));
}

void cancelPlayerTrade(Fight& ctx, std::uint32_t tradeId) {
    World& w = ctx.world;
    Trade* trade = tradeById(w, tradeId);
    if (!trade)
        return;
    std::vector<TradeEntry> fromA = std::move(trade->offersA), fromB = std::move(trade->offersB);
    trade->offersA.clear();
    trade->offersB.clear();
    const std::uint32_t partyA = trade->partyA, partyB = trade->partyB;
    const std::uint32_t goldA = std::exchange(trade->goldA, 0), goldB = std::exchange(trade->goldB, 0);
    returnOffers(ctx, partyA, std::move(fromA), goldA);
    returnOffers(ctx, partyB, std::move(fromB), goldB);
    if ((trade = tradeById(w, tradeId)) == nullptr)
        return;
    trade->active = 0;
    for (const std::uint32_t id : {partyA, partyB})
        if (ServerObject* party = tradeObject(w, id); isPlayerUnit(party) && party->playerData->tradeId == tradeId)
            party->playerData->tradeId = 0;
    endTrade(w, tradeId);
}

// Used by the shop's closing: the player's side of the window back to the
// player without the player-trade window message.
void returnShopWindow(Fight& ctx, Trade& trade, std::uint32_t playerId) {
    std::vector<TradeEntry>* offers = playerId == trade.partyA ? &trade.offersA : &trade.offersB;
    std::uint32_t& gold = playerId == trade.partyA ? trade.goldA : trade.goldB;
    std::vector<TradeEntry> entries = std::move(*offers);
    offers->clear();
    const std::uint32_t escrow = std::exchange(gold, 0);
    // The shop's own side holds nothing of the player's; it goes with the shop.
    giveBack(ctx, playerId, entries, escrow);
}

} // namespace qor::server
