#include "server/items/shops.h"

#include "server/items/inventory.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t fieldGuideSubclass = 0x2;
constexpr std::uint32_t spellBookSubclass = 0x1;
constexpr std::uint32_t abilityBookSubclass = 0x4;
constexpr std::uint32_t potionSubclass = 0x8;

// The goods every quest shop sells, in the order they are made.
struct QuestGood {
    std::string_view type;
    int count;
};
constexpr std::array<QuestGood, 25> questGoods{{
    {"Diamond", 5},
    {"Emerald", 5},
    {"Ruby", 5},
    {"RedPotion", 3},
    {"BluePotion", 3},
    {"CurePoisonPotion", 3},
    {"HastePotion", 1},
    {"InvisibilityPotion", 1},
    {"ShieldPotion", 1},
    {"VampirismPotion", 1},
    {"FireProtectPotion", 1},
    {"ShockProtectPotion", 1},
    {"PoisonProtectPotion", 1},
    {"InvulnerabilityPotion", 1},
    {"InfravisionPotion", 1},
    {"Sword", 1},
    {"StaffWooden", 1},
    {"LesserFireballWand", 1},
    {"Quiver", 3},
    {"FanChakram", 2},
    {"LeatherBoots", 1},
    {"LeatherArmor", 1},
    {"LeatherHelm", 1},
    {"WizardRobe", 1},
    {"WizardHelm", 1},
}};

// The reward categories of a quest shop: a weapon four times, armour four
// times, a spell book six times, a field guide three times.
constexpr std::array<std::uint32_t, 17> questRewardMasks{8, 8, 8, 8, 16, 16, 16, 16, 1, 1, 1, 1, 1, 1, 4, 4, 4};
constexpr std::uint32_t abilityRewardMask = 2;

bool isShopkeeperMonster(const ServerObject* o) {
    return o != nullptr && o->hasClass(MONSTER) && (o->subclasses & monster_subclass::SHOPKEEPER) != 0;
}

std::uint32_t shopRank(const ServerObject& item) {
    if (item.classes & (WEAPON | WAND))
        return 255;
    if (item.hasClass(ARMOR))
        return 254;
    if (item.hasClass(INFO_BOOK)) {
        if (item.subclasses & fieldGuideSubclass)
            return 253;
        if (item.subclasses & spellBookSubclass)
            return 252;
        if (item.subclasses & abilityBookSubclass)
            return 251;
    }
    if (item.hasClass(FOOD))
        return (item.subclasses & potionSubclass) ? 250 : 249;
    return 248;
}

std::string_view typeNameOf(const ServerObject& o) {
    return o.typeAtom ? o.typeAtom->view() : std::string_view{};
}

// Lists a made item, or destroys it when the goods are full.
void stockOrDestroy(Fight& ctx, Trade& trade, ServerObject& item) {
    const std::uint32_t id = item.id;
    if (!addToShopStock(ctx.world, ctx.modifiers, trade, item)) {
        if (ctx.world.tradeStore.erase(id) != 0)
            ctx.world.releaseObjectId(id);
    }
}

void addQuestReward(Fight& ctx, Trade& trade, std::uint32_t markerId, std::uint32_t mask) {
    World& w = ctx.world;
    ServerObject* marker = tradeObject(w, markerId);
    if (!marker)
        return;
    if (marker->rewardData)
        marker->rewardData->kinds = mask;
    ServerObject scratch = *marker;
    ServerObject* reward = ctx.makeQuestReward(scratch, static_cast<std::uint32_t>(w.questLevel) + 2, 0, 0);
    if (!reward)
        return;
    const std::uint32_t id = reward->id;
    takeIntoTradeStore(w, id);
    if (ServerObject* stored = tradeObject(w, id))
        stockOrDestroy(ctx, trade, *stored);
}

void fillQuestStock(Fight& ctx, Trade& trade) {
    World& w = ctx.world;
    const std::int64_t cutoff = qor::floatToInt32(static_cast<double>(w.gameNumber("ShopAnkhCutoffStage")));
    if (static_cast<std::int64_t>(static_cast<std::uint32_t>(w.questLevel)) < cutoff)
        if (ServerObject* ankh = makeStockItem(ctx, "AnkhTradable"))
            stockOrDestroy(ctx, trade, *ankh);
    for (const QuestGood& good : questGoods)
        for (int i = 0; i < good.count; ++i)
            if (ServerObject* item = makeStockItem(ctx, good.type))
                stockOrDestroy(ctx, trade, *item);

    if (!ctx.things->find("RewardMarker"))
        return;
    ServerObject* marker = w.createObject(*ctx.things, "RewardMarker", 0, 0);
    if (!marker)
        return;
    const std::uint32_t markerId = marker->id;
    takeIntoTradeStore(w, markerId);
    for (const std::uint32_t mask : questRewardMasks)
        addQuestReward(ctx, trade, markerId, mask);
    if (qor::uniformInt(ctx.rng, 0, 100) > 90)
        addQuestReward(ctx, trade, markerId, abilityRewardMask);
    if (w.tradeStore.erase(markerId) != 0)
        w.releaseObjectId(markerId);
}

void fillDefinedStock(Fight& ctx, Trade& trade, ServerObject& keeper) {
    if (!keeper.shopData)
        keeper.shopData.make();
    const std::vector<ShopItem> definitions = keeper.shopData->items;
    for (const ShopItem& def : definitions) {
        for (int n = 0; n < def.count; ++n) {
            // A full store takes nothing more: making the rest only to
            // destroy it would change nothing.
            if (!tradeRoomLeft(ctx.world))
                return;
            ServerObject* item = makeStockItem(ctx, def.typeName);
            if (!item)
                continue;
            if (item->classes & item_mask::Modifiable) {
                const bool anyModifier =
                    std::any_of(def.modifiers.begin(), def.modifiers.end(), [](std::uint8_t m) { return m != 255; });
                const bool chargedStaff = item->hasClass(WAND) && (item->subclasses & item_mask::ChargedStaffs) != 0;
                if (anyModifier || chargedStaff)
                    item->modifiers = def.modifiers;
            }
            if (const auto* type = ctx.things->find(typeNameOf(*item))) {
                const auto xfer = type->lastField("XFER");
                if (xfer == std::optional<std::string_view>("SpellRewardXfer") ||
                    xfer == std::optional<std::string_view>("AbilityRewardXfer"))
                    item->rewardId = static_cast<std::uint8_t>(def.number);
                else if (xfer == std::optional<std::string_view>("FieldGuideXfer"))
                    item->guideCreature = handlerAtom(ctx.things->find(def.bookName) ? def.bookName : "");
            }
            stockOrDestroy(ctx, trade, *item);
        }
    }
}

} // namespace

ServerObject* shopPlayer(const World& world, const Trade& trade) {
    ServerObject* a = tradeObject(world, trade.partyA);
    if (a && a->hasClass(PLAYER))
        return a;
    return tradeObject(world, trade.partyB);
}

ServerObject* shopKeeper(const World& world, const Trade& trade) {
    ServerObject* a = tradeObject(world, trade.partyA);
    if (isPlayerUnit(a))
        return tradeObject(world, trade.partyB);
    return a;
}

std::uint32_t shopOrderKey(const ServerObject& item, std::uint32_t price) {
    return (shopRank(item) << 24) | price;
}

ServerObject* makeStockItem(Fight& ctx, std::string_view typeName) {
    if (!ctx.things || !ctx.things->find(typeName))
        return nullptr;
    ServerObject* item = ctx.world.createObject(*ctx.things, typeName, 0, 0);
    if (!item)
        return nullptr;
    const std::uint32_t id = item->id;
    takeIntoTradeStore(ctx.world, id);
    return tradeObject(ctx.world, id);
}

Trade* openShopTrade(Fight& ctx, ServerObject& player, ServerObject& shopkeeper) {
    World& w = ctx.world;
    if ((w.flags & world_flag::Quest) && player.playerData) {
        std::uint32_t& kept = w.keptShops[player.playerData->slot % 32];
        if (kept != 0) {
            const std::uint32_t id = std::exchange(kept, 0);
            if (Trade* trade = tradeById(w, id)) {
                trade->partyA = player.id;
                trade->partyB = shopkeeper.id;
                trade->isShop = 1;
                return trade;
            }
        }
    }
    Trade* trade = newTrade(w);
    if (!trade)
        return nullptr;
    trade->partyA = player.id;
    trade->partyB = shopkeeper.id;
    trade->isShop = 1;
    fillShopStock(ctx, *trade);
    return trade;
}

void fillShopStock(Fight& ctx, Trade& trade) {
    ServerObject* keeper = tradeObject(ctx.world, trade.partyA);
    if (!isShopkeeperMonster(keeper))
        keeper = tradeObject(ctx.world, trade.partyB);
    if (!isShopkeeperMonster(keeper) || !ctx.things)
        return;
    if (ctx.world.flags & world_flag::Quest)
        fillQuestStock(ctx, trade);
    else
        fillDefinedStock(ctx, trade, *keeper);
}

std::optional<TradeEntry> addToShopStock(World& world, const qor::things::ModifierDb* mods, Trade& trade,
                                         ServerObject& item) {
    if (!tradeRoomLeft(world))
        return std::nullopt;
    const TradeEntry entry{item.id, static_cast<std::uint32_t>(tradePrice(world, mods, price_mode::Buy, &trade, item))};
    const std::uint32_t key = shopOrderKey(item, entry.price);
    auto at = std::find_if(trade.stock.begin(), trade.stock.end(), [&](const TradeEntry& e) {
        const ServerObject* o = tradeObject(world, e.id);
        return o && shopOrderKey(*o, e.price) >= key;
    });
    trade.stock.insert(at, entry);
    return entry;
}

void sendShopItem(World& world, const ServerObject& player, const TradeEntry& entry) {
    const ServerObject* item = tradeObject(world, entry.id);
    if (!item)
        return;
    // The catalogue's layout (the type before the id), shared with the client.
    qor::net::TradeShopAddItem m;
    m.type = item->typeId;
    m.item = item->id;
    m.value6 = entry.price;
    m.value10 = item->health;
    if ((item->classes & item_mask::Modifiable) != 0)
        m.value14 = item->modifiers;
    else
        m.value14 = {255, 255, 255, 255};
    std::vector<std::uint8_t> out = qor::net::encodeToBytes(m);
    queueToPlayer(world, player, std::move(out));
}

void announceShopItem(World& world, const Trade& trade, const TradeEntry& entry) {
    if (ServerObject* player = shopPlayer(world, trade))
        sendShopItem(world, *player, entry);
}

void closeShop(Fight& ctx, std::uint32_t tradeId) {
    World& w = ctx.world;
    Trade* trade = tradeById(w, tradeId);
    if (!trade)
        return;
    trade->active = 0;
    for (const std::uint32_t id : {trade->partyA, trade->partyB})
        if (ServerObject* party = tradeObject(w, id); isPlayerUnit(party) && party->playerData->tradeId == tradeId)
            party->playerData->tradeId = 0;
    const bool quest = (w.flags & world_flag::Quest) != 0;
    ServerObject* player = shopPlayer(w, *trade);
    if (!player) {
        if (!quest)
            endTrade(w, tradeId);
        return;
    }
    // What the player put in the window is the player's until the shop buys
    // it: closing gives it back instead of destroying it with the goods.
    if (player->hasClass(PLAYER))
        returnShopWindow(ctx, *trade, player->id);
    w.unfreeze(ctx, *player, false);
    queueToPlayer(w, *player, net::encodeToBytes(net::TradeCloseShop{}));
    if (!quest) {
        endTrade(w, tradeId);
        return;
    }
    if ((trade = tradeById(w, tradeId)) != nullptr && player->playerData)
        w.keptShops[player->playerData->slot % 32] = tradeId;
}

bool hostIsTrading(World& world) {
    const ServerObject* host = world.localPlayer();
    return host && host->playerData && host->playerData->tradeId != 0;
}

void setShopkeeperText(World& world, std::uint32_t id, std::string_view text) {
    ServerObject* keeper = world.objectById(id);
    if (!isShopkeeperMonster(keeper) || text.size() > trade_limit::GreetingBytes)
        return;
    if (!keeper->shopData)
        keeper->shopData.make();
    keeper->shopData->greeting = std::string(text);
}

} // namespace qor::server
