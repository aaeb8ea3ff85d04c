#pragma once

// Trades: the record of a shop visit or of two players trading, the world's
// list of them, the trade store in which the goods on sale and the offered
// items wait outside the world, how a trade begins, ends and is cancelled,
// and the handler of the clients' trade message. The trade window lives in
// trade_window.cpp, shops in shops.h.

#include "server/items/item_prices.h"
#include "server/world/trade_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qor::things {
class ModifierDb;
}

namespace qor::server {

class World;
class ServerObject;
struct Fight;

namespace trade_limit {
enum : std::uint32_t {
    Trades = 64,
    Objects = 500,     // in every trade's stock and offers together
    NameUnits = 24,    // of a name sent to a client
    GreetingBytes = 31 // of a shop's greeting key
};
}

// The farthest gap between a player's outline and a shopkeeper's at which the
// player may open the shop; the client walks up to the shopkeeper first, so a
// request from farther away is not one the game would send.
inline constexpr float shopReach = 100.0f;

// The sub-codes of the trade message.
namespace trade_code {
enum : std::uint8_t {
    ClosePlayerWindow = 1,
    CloseShopWindow = 2,
    AcceptState = 3,
    AddItemToTrade = 4,
    RemoveItemFromTrade = 5,
    GoldValues = 6,
    PrepareWindow = 7,
    ShopAddItem = 8,
    ShopRemoveItem = 9,
    StartPlayerTrade = 12,
    StartShop = 13,
    CancelPlayerTrade = 14,
    OfferItem = 15,
    WithdrawItem = 16,
    Accept = 17,
    ExitShop = 18,
    OpenShop = 21,
    BuyItem = 22,
    BuyStack = 23,
    SellItem = 24,
    SellStack = 25,
    RepairItem = 26,
    NotEnoughGold = 27,
    AskSellPrice = 28,
    SellPriceOffer = 29,
    AskRepairCost = 30,
    RepairCostOffer = 31,
};
}

inline constexpr std::uint8_t tradeMessageCode = 0xC9;

// The trade list. A new trade goes to the front, takes the next id and
// advances the world's script ids by 2; none when 64 exist.
Trade* newTrade(World& world);
Trade* tradeById(World& world, std::uint32_t id);
const Trade* tradeById(const World& world, std::uint32_t id);
// Whether one more object fits in the trades (at most 500 in all).
bool tradeRoomLeft(const World& world);
// Destroys the trade's unsold goods (their ids freed) and its offers, and
// drops the trade.
void endTrade(World& world, std::uint32_t id);
// Ends the quest shop kept for a player slot (when the player leaves).
void endKeptShop(World& world, std::uint8_t slot);

// The trade store: objects leave the world whole (registry, index and grid)
// and come back with their id and state.
void takeIntoTradeStore(World& world, std::uint32_t id);
// The object back in the world (not linked into the grid); without a stored
// object, the world's object of that id.
ServerObject* restoreFromTradeStore(World& world, std::uint32_t id);
// The stored object of that id, else the world's; null for 0.
ServerObject* tradeObject(const World& world, std::uint32_t id);

// Messages to one player (dropped for anything but a player unit).
void queueToPlayer(World& world, const ServerObject& object, std::vector<std::uint8_t> bytes);
void sendGoldReport(World& world, const ServerObject& player);

// The shop multipliers of a trade: none without a trade or for a trade
// between players.
std::optional<PriceMultipliers> tradeMultipliers(const World& world, const Trade* trade);
std::int32_t tradePrice(const World& world, const qor::things::ModifierDb* mods, std::int32_t mode, const Trade* trade,
                        const ServerObject& item);

// Whether the object is a player unit with a player record.
bool isPlayerUnit(const ServerObject* object);

// Trades between parties.
Trade* beginTrade(Fight& ctx, ServerObject& starter, ServerObject& other);
// Ends the player's trade as its kind requires: a shop closes, a trade
// between players is cancelled with everything given back.
void cancelTrade(Fight& ctx, ServerObject& player);
void cancelTrade(World& world, ServerObject& player);
// Every player's hold released and trade cancelled, in slot order (before a
// map change).
void cancelAllTrades(Fight& ctx);
// A client's trade message from its player.
void handleTradeMessage(Fight& ctx, ServerObject& player, const std::uint8_t* bytes, std::size_t length);

// The trade window (trade_window.cpp).
void offerItem(Fight& ctx, ServerObject& player, Trade& trade, std::uint32_t id);
void withdrawItem(Fight& ctx, ServerObject& player, Trade& trade, std::uint32_t id);
void acceptTrade(Fight& ctx, ServerObject& player, Trade& trade);
// Gives every side its items and gold back and ends the trade.
void cancelPlayerTrade(Fight& ctx, std::uint32_t tradeId);
void giveTradeItems(Fight& ctx, std::uint32_t tradeId, std::uint32_t receiver, const std::vector<TradeEntry>& entries);
void returnOffers(Fight& ctx, std::uint32_t owner, std::vector<TradeEntry> entries, std::uint32_t gold);
void balanceGold(World& world, Trade& trade);
void autoAccept(World& world, Trade& trade);
void sendGoldValues(World& world, const ServerObject& party, const Trade& trade);
void sendAcceptState(World& world, const ServerObject& party, const Trade& trade);

} // namespace qor::server
