#include "server/items/trades.h"
#include "server/items/item_rules.h"

#include "server/items/inventory.h"
#include "server/items/shops.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/net/game_messages.h"

#include <algorithm>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

bool isPlayer(const ServerObject* object) {
    return object != nullptr && object->hasClass(PLAYER);
}

std::size_t objectsInTrades(const World& world) {
    std::size_t n = 0;
    for (const Trade& t : world.trades)
        n += t.stock.size() + t.offersA.size() + t.offersB.size();
    return n;
}

// A shopkeeper's name as the shop window shows it: the key made from its
// script name (or type name) after the last ':', without '_', behind "NPC:".
std::u16string shopkeeperName(World& world, const ServerObject& keeper) {
    std::string_view name;
    if (keeper.name)
        name = keeper.name->view();
    else if (keeper.typeAtom)
        name = keeper.typeAtom->view();
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    std::string key = "NPC:";
    for (const char c : name)
        if (c != '_')
            key.push_back(c);
    return lookupText(world, key).text;
}

void sendStartMessage(Fight& ctx, const Trade& trade, const ServerObject& party) {
    World& w = ctx.world;
    if (trade.isShop) {
        const ServerObject* keeper = shopKeeper(w, trade);
        const ServerObject* player = shopPlayer(w, trade);
        if (!keeper || !player)
            return;
        net::TradeStartShop m{};
        m.shopkeeper = keeper->typeId;
        net::setText(m.shopkeeperName, shopkeeperName(w, *keeper), trade_limit::NameUnits);
        if (keeper->shopData)
            net::setText(m.text54, keeper->shopData->greeting, trade_limit::GreetingBytes);
        queueToPlayer(w, *player, net::encodeToBytes(m));
        return;
    }
    const std::uint32_t partnerId = party.id == trade.partyA ? trade.partyB : trade.partyA;
    const ServerObject* partner = tradeObject(w, partnerId);
    net::TradeStartP2p m{};
    if (isPlayerUnit(partner))
        net::setText(m.otherName, partner->playerData->playerName, trade_limit::NameUnits);
    queueToPlayer(w, party, net::encodeToBytes(m));
}

std::uint16_t readU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Sub-codes that carry an object or type argument, and those that also
// carry a count.
bool takesArgument(std::uint8_t code) {
    switch (code) {
        case trade_code::OfferItem:
        case trade_code::WithdrawItem:
        case trade_code::OpenShop:
        case trade_code::BuyItem:
        case trade_code::BuyStack:
        case trade_code::SellItem:
        case trade_code::SellStack:
        case trade_code::RepairItem:
        case trade_code::AskSellPrice:
        case trade_code::AskRepairCost:
            return true;
        default:
            return false;
    }
}

void openShopRequest(Fight& ctx, ServerObject& player, std::uint32_t id) {
    World& w = ctx.world;
    if (w.pendingEventKind() != 0 || (player.playerData->inputLock & 0x3) != 0)
        return;
    ServerObject* target = w.objectById(id);
    if (!target || target->destroyed() || (target->subclasses & monster_subclass::SHOPKEEPER) == 0)
        return;
    if (target == &player || edgeDistance(player, *target) > shopReach)
        return;
    beginTrade(ctx, player, *target);
}

} // namespace

bool isPlayerUnit(const ServerObject* object) {
    return isPlayer(object) && object->playerData;
}

// The trade list.

Trade* newTrade(World& world) {
    if (world.trades.size() >= trade_limit::Trades)
        return nullptr;
    Trade& trade = world.trades.emplace_front();
    trade.id = world.nextTradeId++;
    // A trade id of 0 means none: the counter passes over it when it wraps.
    if (world.nextTradeId == 0)
        world.nextTradeId = 1;
    world.nextScriptId += 2;
    return &trade;
}

Trade* tradeById(World& world, std::uint32_t id) {
    if (id == 0)
        return nullptr;
    for (Trade& t : world.trades)
        if (t.id == id)
            return &t;
    return nullptr;
}

const Trade* tradeById(const World& world, std::uint32_t id) {
    return tradeById(const_cast<World&>(world), id);
}

bool tradeRoomLeft(const World& world) {
    return objectsInTrades(world) < trade_limit::Objects;
}

void endTrade(World& world, std::uint32_t id) {
    auto it = std::find_if(world.trades.begin(), world.trades.end(), [&](const Trade& t) { return t.id == id; });
    if (it == world.trades.end())
        return;
    for (const TradeEntry& e : it->stock)
        if (world.tradeStore.erase(e.id) != 0)
            world.releaseObjectId(e.id);
    for (const TradeEntry& e : it->offersA)
        world.tradeStore.erase(e.id);
    for (const TradeEntry& e : it->offersB)
        world.tradeStore.erase(e.id);
    world.trades.erase(it);
}

void endKeptShop(World& world, std::uint8_t slot) {
    std::uint32_t& kept = world.keptShops[slot % 32];
    if (kept != 0)
        endTrade(world, kept);
    kept = 0;
}

// The trade store.

void takeIntoTradeStore(World& world, std::uint32_t id) {
    auto node = world.objects.extract(id);
    if (node.empty())
        return;
    ServerObject& object = node.mapped();
    // A wall cell names its door by id: the object leaving may be it.
    world.noteDoorChange();
    if (id < world.objectIndex.size()) {
        world.objectIndex[id] = nullptr;
        if (id / 64 < world.objectIndexBits.size())
            world.objectIndexBits[id / 64] &= ~(std::uint64_t{1} << (id % 64));
    }
    if (object.playerData)
        ++world.playerListRevision;
    if (object.sentryData)
        ++world.sentryListRevision;
    if (object.listedKindData)
        ++world.kindListRevision;
    world.objectGrid.releaseEntry(object);
    // A second object under a stored id is destroyed; the stored one stays.
    world.tradeStore.insert(std::move(node));
}

ServerObject* restoreFromTradeStore(World& world, std::uint32_t id) {
    auto node = world.tradeStore.extract(id);
    if (node.empty())
        return world.objectById(id);
    auto result = world.objects.insert(std::move(node));
    if (!result.inserted)
        return &result.position->second;
    ServerObject& object = result.position->second;
    world.objectSlot(id); // files it in the id index
    if (object.playerData)
        ++world.playerListRevision;
    if (object.sentryData)
        ++world.sentryListRevision;
    if (object.listedKindData)
        ++world.kindListRevision;
    if (object.deleted)
        world.noteDeletedId(id);
    return &object;
}

ServerObject* tradeObject(const World& world, std::uint32_t id) {
    if (id == 0)
        return nullptr;
    auto it = world.tradeStore.find(id);
    if (it != world.tradeStore.end())
        return const_cast<ServerObject*>(&it->second);
    return world.objectById(id);
}

// Messages.

void queueToPlayer(World& world, const ServerObject& object, std::vector<std::uint8_t> bytes) {
    if (isPlayerUnit(&object))
        world.clientMessages.push_back(OutgoingMessage{std::move(bytes), 1, object.id});
}

void sendGoldReport(World& world, const ServerObject& player) {
    if (player.playerData)
        queueToPlayer(world, player, net::encodeToBytes(net::ReportGold{player.playerData->gold}));
}

std::optional<PriceMultipliers> tradeMultipliers(const World& world, const Trade* trade) {
    if (trade == nullptr || !trade->isShop)
        return std::nullopt;
    return shopMultipliers(tradeObject(world, trade->partyA), tradeObject(world, trade->partyB));
}

std::int32_t tradePrice(const World& world, const qor::things::ModifierDb* mods, std::int32_t mode, const Trade* trade,
                        const ServerObject& item) {
    const auto multipliers = tradeMultipliers(world, trade);
    return world.price(mods, mode, multipliers ? &*multipliers : nullptr, item);
}

// Trades between parties.

Trade* beginTrade(Fight& ctx, ServerObject& starter, ServerObject& other) {
    World& w = ctx.world;
    Trade* trade = nullptr;
    if (isPlayer(&starter)) {
        if (starter.playerData && starter.playerData->tradeId != 0) {
            const Trade* open = tradeById(w, starter.playerData->tradeId);
            if (!open || open->partyB != other.id)
                w.informText(starter, "Trade.c:StarterAlreadyTrading");
            return nullptr;
        }
        if (isPlayerUnit(&other) && other.playerData->tradeId != 0) {
            w.informText(starter, "Trade.c:OtherAlreadyTrading", std::u16string_view(other.playerData->playerName));
            return nullptr;
        }
        if (isPlayer(&other)) {
            trade = newTrade(w);
            if (trade) {
                trade->partyA = starter.id;
                trade->partyB = other.id;
            }
        } else {
            trade = openShopTrade(ctx, starter, other);
        }
    } else if (isPlayer(&other)) {
        if (other.playerData && other.playerData->tradeId != 0)
            return nullptr;
        trade = openShopTrade(ctx, other, starter);
    } else {
        trade = newTrade(w);
        if (trade) {
            trade->partyA = starter.id;
            trade->partyB = other.id;
        }
    }
    if (!trade)
        return nullptr;

    trade->startFrame = ctx.frame;
    trade->active = 1;
    for (const std::uint32_t id : {trade->partyA, trade->partyB})
        if (ServerObject* party = tradeObject(w, id); isPlayerUnit(party))
            party->playerData->tradeId = trade->id;
    for (const ServerObject* party : {&starter, &other})
        if (isPlayer(party))
            sendStartMessage(ctx, *trade, *party);
    if (trade->isShop) {
        if (ServerObject* player = shopPlayer(w, *trade)) {
            for (const TradeEntry& e : trade->stock)
                sendShopItem(w, *player, e);
            if (w.flags & world_flag::Solo)
                w.freeze(ctx, *player, false);
        }
    }
    return trade;
}

void cancelTrade(Fight& ctx, ServerObject& player) {
    if (!player.playerData)
        return;
    if (const Trade* trade = tradeById(ctx.world, player.playerData->tradeId)) {
        if (trade->isShop)
            closeShop(ctx, trade->id);
        else
            cancelPlayerTrade(ctx, trade->id);
    }
    player.playerData->tradeId = 0;
}

void cancelTrade(World& world, ServerObject& player) {
    std::minstd_rand fallback;
    Fight ctx = Items::of(world).fight(fallback);
    cancelTrade(ctx, player);
}

void cancelAllTrades(Fight& ctx) {
    World& w = ctx.world;
    std::vector<ServerObject*> players;
    for (ServerObject* p : w.playersHeld())
        if (isPlayer(p) && p->playerData)
            players.push_back(p);
    std::stable_sort(players.begin(), players.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->playerData->slot < b->playerData->slot;
    });
    for (ServerObject* p : players) {
        w.unfreeze(ctx, *p, true);
        cancelTrade(ctx, *p);
    }
}

void handleTradeMessage(Fight& ctx, ServerObject& player, const std::uint8_t* bytes, std::size_t length) {
    if (!player.playerData || bytes == nullptr || length < 2)
        return;
    World& w = ctx.world;
    const std::uint8_t code = bytes[1];
    // A message too short for its sub-code does nothing.
    if (takesArgument(code) && length < 4)
        return;
    std::uint32_t argument = length >= 4 ? readU16(bytes + 2) : 0;
    std::uint8_t count = 0;
    if (code == trade_code::BuyStack || code == trade_code::SellStack) {
        if (length < 5 || bytes[4] == 0)
            return;
        count = bytes[4];
    }
    if ((code == trade_code::OfferItem || code == trade_code::WithdrawItem || code == trade_code::OpenShop) &&
        (argument & 0x8000) != 0) {
        const ServerObject* meant = w.liveObject(argument & 0x7FFF);
        argument = meant ? meant->id : 0;
        if (code == trade_code::OpenShop)
            argument &= 0x7FFF;
    }

    if (code == trade_code::OpenShop) {
        openShopRequest(ctx, player, argument);
        return;
    }
    Trade* trade = tradeById(w, player.playerData->tradeId);
    if (!trade)
        return;
    // Each request acts only on the kind of trade it belongs to.
    switch (code) {
        case trade_code::CancelPlayerTrade:
            if (!trade->isShop)
                cancelPlayerTrade(ctx, trade->id);
            break;
        case trade_code::OfferItem:
            offerItem(ctx, player, *trade, argument);
            break;
        case trade_code::WithdrawItem:
            withdrawItem(ctx, player, *trade, argument);
            break;
        case trade_code::Accept:
            acceptTrade(ctx, player, *trade);
            break;
        case trade_code::ExitShop:
            if (trade->isShop)
                closeShop(ctx, trade->id);
            break;
        case trade_code::BuyItem:
        case trade_code::BuyStack:
        case trade_code::SellItem:
        case trade_code::SellStack:
        case trade_code::RepairItem:
        case trade_code::AskSellPrice:
        case trade_code::AskRepairCost:
            if (trade->isShop)
                shopRequest(ctx, player, trade->id, code, static_cast<std::uint16_t>(argument), count);
            break;
        default:
            break;
    }
}

// The seams this fills.

void ItemRules::cancelTrade(World& world, ServerObject& player) {
    qor::server::cancelTrade(world, player);
}

void ItemRules::cancelAllTrades(Fight& ctx) {
    qor::server::cancelAllTrades(ctx);
}

} // namespace qor::server
