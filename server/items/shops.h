#pragma once

// Shops: a shopkeeper's goods made for an open shop trade (from its shop
// record, or the fixed goods and rewards of a quest), the order in which they
// are listed, opening and closing the shop and the quest shop kept per
// player. Buying, selling and repairs are in shop_deals.cpp.

#include "server/items/trades.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::server {

// The two sides of a shop trade: its player (party A when it is a PLAYER,
// else B) and its shopkeeper (party A unless that is a player unit, else B).
ServerObject* shopPlayer(const World& world, const Trade& trade);
ServerObject* shopKeeper(const World& world, const Trade& trade);

// The listing key of an item at a stock price: its rank (weapons last, then
// armour, guides, spell books, ability books, potions, food, anything else
// first) above the price.
std::uint32_t shopOrderKey(const ServerObject& item, std::uint32_t price);

Trade* openShopTrade(Fight& ctx, ServerObject& player, ServerObject& shopkeeper);
void fillShopStock(Fight& ctx, Trade& trade);
// A new item of the type, taken at once into the trade store.
ServerObject* makeStockItem(Fight& ctx, std::string_view typeName);
void closeShop(Fight& ctx, std::uint32_t tradeId);
// Lists the item at its buy price in shop order; none when the trades are full.
std::optional<TradeEntry> addToShopStock(World& world, const qor::things::ModifierDb* mods, Trade& trade,
                                         ServerObject& item);
void sendShopItem(World& world, const ServerObject& player, const TradeEntry& entry);
// The shop's player told of a new entry of its goods.
void announceShopItem(World& world, const Trade& trade, const TradeEntry& entry);
// The player's side of a shop's window back to the player, items and gold
// (trade_window.cpp).
void returnShopWindow(Fight& ctx, Trade& trade, std::uint32_t playerId);

// The script built-ins: whether the host's own player is in a trade; a
// shopkeeper's greeting key (at most 31 bytes; anything else is ignored).
bool hostIsTrading(World& world);
void setShopkeeperText(World& world, std::uint32_t id, std::string_view text);

// Buying, selling and repairs (shop_deals.cpp).
bool buyItem(Fight& ctx, ServerObject& player, std::uint32_t tradeId, std::uint32_t gold, ServerObject& item,
             bool stack);
void sellItem(Fight& ctx, ServerObject& player, Trade& trade, ServerObject& item);
void repairItem(Fight& ctx, ServerObject& player, Trade& trade, ServerObject& item);
// The shop sub-codes 22 to 30 of the trade message.
void shopRequest(Fight& ctx, ServerObject& player, std::uint32_t tradeId, std::uint8_t code, std::uint16_t argument,
                 std::uint8_t count);

} // namespace qor::server
