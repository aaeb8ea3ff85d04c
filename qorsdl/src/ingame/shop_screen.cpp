// The shop: a shopkeeper's stock in a scrolling grid, buying, and the sell
// and repair offers the host answers inventory clicks with.

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/trade_screens.h"

#include "client/world.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kNotStackable = 0x4000000;
constexpr std::uint8_t kClickNone = 0, kClickSell = 1, kClickRepair = 2;

struct Portrait {
    const char* type;
    const char* image;
};
constexpr Portrait kPortraits[] = {
    {"Shopkeeper", "ShopKeeperPic"},
    {"ShopkeeperWarriorsRealm", "ShopKeeperWarriorPic"},
    {"ShopkeeperConjurerRealm", "ShopKeeperConjurerPic"},
    {"ShopkeeperWizardRealm", "ShopKeeperWizardPic"},
    {"ShopkeeperLandOfTheDead", "ShopKeeperLandOfTheDeadPic"},
    {"ShopkeeperMagicShop", "ShopKeeperMagicShopPic"},
    {"ShopkeeperPurple", "ShopKeeperPurplePic"},
    {"ShopkeeperYellow", "ShopKeeperBrownPic"},
};

std::uint32_t priceOf(const qor::client::ShopEntry& entry) {
    return static_cast<std::uint32_t>(entry.data[0]) | static_cast<std::uint32_t>(entry.data[1]) << 8 |
           static_cast<std::uint32_t>(entry.data[2]) << 16 | static_cast<std::uint32_t>(entry.data[3]) << 24;
}

bool inventoryOpen(const Inventory& inventory) {
    return inventory.mode == 1 || inventory.mode == 2;
}

} // namespace

void TradeScreens::shopStep(const qor::client::World& world) {
    const auto& trade = world.trade;
    if (trade.mode == 1 && !shopOpen)
        openShop(world);
    else if (trade.mode != 1 && shopOpen)
        closeShop();
    if (!shopOpen)
        return;
    syncShop(world);

    if (trade.notEnoughGoldCount != seenRefusals) {
        seenRefusals = trade.notEnoughGoldCount;
        notEnoughGold(trade.notEnoughGold);
    }
    if (trade.sellPriceCount != seenSellOffers) {
        seenSellOffers = trade.sellPriceCount;
        const auto own = world.inventory.find(trade.sellItem);
        if (trade.sellPriceKnown && own != world.inventory.end() && !sellPending) {
            sellPending = true;
            QuantityRequest request;
            request.itemId = trade.sellItem;
            request.itemType = own->second.type;
            request.modifiers = own->second.modifiers;
            request.maxCount = std::max(1, inventory.stackSize(trade.sellItem));
            request.unitPrice = static_cast<std::int32_t>(trade.sellPrice);
            request.priceKnown = true;
            request.onAccept = [this, id = trade.sellItem, type = own->second.type](std::int32_t count) {
                sellPending = false;
                if (count == 1) {
                    if (actions.sellItem)
                        actions.sellItem(id);
                } else if (actions.sellStack) {
                    actions.sellStack(type, static_cast<std::uint8_t>(count));
                }
            };
            request.onCancel = [this] { sellPending = false; };
            openQuantity(text("SellLabel", "GUIShop.c"), std::move(request), mouseInLayout());
        }
    }
    if (trade.repairCostCount != seenRepairOffers) {
        seenRepairOffers = trade.repairCostCount;
        const auto own = world.inventory.find(trade.repairItem);
        if (trade.repairCostKnown && own != world.inventory.end() && !repairPending) {
            if (gold < trade.repairCost) {
                notEnoughGold(static_cast<std::int32_t>(trade.repairCost - gold));
                inventory.shopClick = kClickNone;
            } else {
                repairPending = true;
                QuantityRequest request;
                request.itemId = trade.repairItem;
                request.itemType = own->second.type;
                request.modifiers = own->second.modifiers;
                request.unitPrice = static_cast<std::int32_t>(trade.repairCost);
                request.priceKnown = true;
                request.onAccept = [this, id = trade.repairItem](std::int32_t) {
                    repairPending = false;
                    if (actions.repairItem)
                        actions.repairItem(id);
                };
                request.onCancel = [this] { repairPending = false; };
                openQuantity(text("RepairLabel", "GUIShop.c"), std::move(request), mouseInLayout());
            }
        }
    }
}

void TradeScreens::openShop(const qor::client::World& world) {
    shopOpen = true;
    for (auto& slot : shopSlots)
        slot.reset();
    seenRefusals = world.trade.notEnoughGoldCount;
    seenSellOffers = world.trade.sellPriceCount;
    seenRepairOffers = world.trade.repairCostCount;
    shopMode = kShopGreeting;
    sellPending = repairPending = false;
    inventory.shopClick = kClickNone;
    shopScroll = 0;
    if (auto* slider = in(shopRoot, 3807))
        slider->value = 300;
    const std::string& key = world.trade.shopText;
    shopText = key.empty() ? std::string() : (actions.text ? actions.text(key) : text(key));
    if (auto* w = in(shopRoot, 3810))
        w->text = world.trade.partnerName;
    if (auto* portrait = in(shopRoot, 3805)) {
        portrait->backgroundImage = "ShopKeeperPic";
        const auto type = world.trade.shopId;
        if (world.things && type >= 1 && type <= world.things->types.size()) {
            const std::string& name = world.things->types[type - 1u].name;
            for (const auto& row : kPortraits)
                if (name == row.type)
                    portrait->backgroundImage = row.image;
        }
    }
    if (shopRoot)
        shopRoot->show(true);
    if (!inventoryOpen(inventory))
        inventory.toggle();
}

void TradeScreens::closeShop() {
    shopOpen = false;
    shopMode = kShopClosed;
    inventory.shopClick = kClickNone;
    for (auto& slot : shopSlots)
        slot.reset();
    closeQuantity();
    if (messageRoot) {
        closeMessage();
        if (modal && modal != quantityRoot)
            modal = nullptr;
    }
    if (shopRoot)
        shopRoot->show(false);
    if (inventoryOpen(inventory))
        inventory.toggle();
}

void TradeScreens::setMode(std::int32_t mode) {
    shopMode = mode;
    inventory.shopClick = mode == kShopSell ? kClickSell : mode == kShopRepair ? kClickRepair : kClickNone;
}

void TradeScreens::syncShop(const qor::client::World& world) {
    const auto& list = world.trade.shopItems;
    std::unordered_set<std::uint16_t> placed = keepListed(shopSlots, list);
    for (const auto& entry : list) {
        if (placed.count(entry.key))
            continue;
        const TypeArt* art = thingArt.byType(entry.second);
        const bool stacks = !(art && (art->classes & kNotStackable));
        ItemSlot* chosen = nullptr;
        if (stacks) {
            // A full stack passes the entry on to the next stack of its type
            // with room, so that every listed item can be seen and bought.
            for (auto& slot : shopSlots)
                if (!slot.empty() && slot.type == entry.second && slot.ids.size() < kStackLimit) {
                    chosen = &slot;
                    break;
                }
        }
        if (!chosen) {
            for (int row = 0; row < 10 && !chosen; ++row)
                for (int column = 0; column < 6 && !chosen; ++column)
                    if (shopSlots[static_cast<std::size_t>(column * 10 + row)].empty())
                        chosen = &shopSlots[static_cast<std::size_t>(column * 10 + row)];
        }
        if (!chosen)
            continue;
        if (chosen->empty()) {
            chosen->type = entry.second;
            chosen->modifiers = modifierBytes(entry.last);
        }
        chosen->ids.push_back(entry.key);
        chosen->number = static_cast<std::int32_t>(priceOf(entry));
        placed.insert(entry.key);
    }
}

std::optional<int> TradeScreens::shopSlotAt(float x, float y) const {
    auto* grid = shopRoot ? shopRoot->find(3806) : nullptr;
    if (!grid)
        return std::nullopt;
    int gx = 0, gy = 0;
    grid->screenPosition(gx, gy);
    if (x < static_cast<float>(gx) || y < static_cast<float>(gy) || x >= static_cast<float>(gx + grid->width) ||
        y >= static_cast<float>(gy + grid->height))
        return std::nullopt;
    const int dx = static_cast<int>(x) - gx;
    const int dy = static_cast<int>(y) - gy + shopScroll;
    const int column = dx > 249 ? 5 : dx / 50;
    const int row = dy > 449 ? 9 : dy / 50;
    const int index = column * 10 + row;
    if (index < 0 || index >= static_cast<int>(kShopSlots) || shopSlots[static_cast<std::size_t>(index)].empty())
        return std::nullopt;
    return index;
}

void TradeScreens::setShopScroll(std::int32_t v) {
    shopScroll = std::clamp(v, 0, 300);
    if (auto* slider = in(shopRoot, 3807))
        slider->value = 300 - shopScroll;
}

void TradeScreens::onShopMessage(int code, gui::Window& sender) {
    if (code == gui::kSliderMoved) {
        if (sender.id == 3807)
            shopScroll = 300 - sender.value;
        return;
    }
    if (code != gui::kClick)
        return;
    play(kSoundButtonPress);
    switch (sender.id) {
        case 3801:
            pending.push_back([this] {
                if (actions.exitShop)
                    actions.exitShop();
                inventory.shopClick = kClickNone;
            });
            break;
        case 3802:
        case 3803:
            pending.push_back([this, mode = sender.id == 3802 ? kShopSell : kShopRepair] {
                setMode(mode);
                if (!inventoryOpen(inventory))
                    inventory.toggle();
            });
            break;
        case 3804:
            pending.push_back([this] { setMode(kShopBuy); });
            break;
        case 3808: {
            const std::int32_t v = shopScroll - 50;
            setShopScroll(v < 0 ? 0 : v / 50 * 50);
            break;
        }
        case 3809: {
            const std::int32_t v = shopScroll + 50;
            setShopScroll(v > 300 ? 300 : v / 50 * 50);
            break;
        }
        default:
            break;
    }
}

bool TradeScreens::buyPress(float x, float y) {
    if (!shopOpen || shopMode != kShopBuy)
        return false;
    const auto index = shopSlotAt(x, y);
    if (!index)
        return false;
    const ItemSlot& slot = shopSlots[static_cast<std::size_t>(*index)];
    std::int64_t count = static_cast<std::int64_t>(slot.ids.size());
    const std::uint64_t price = static_cast<std::uint32_t>(slot.number);
    // In 64 bits: a large price times a count must not wrap into an
    // affordable total.
    if (price != 0 && static_cast<std::uint64_t>(gold) < price * static_cast<std::uint64_t>(count))
        count = static_cast<std::int64_t>(gold / price);
    if (count == 0) {
        notEnoughGold(static_cast<std::int32_t>(static_cast<std::uint32_t>(price) - gold));
        return true;
    }
    QuantityRequest request;
    request.itemId = slot.ids.back();
    request.itemType = slot.type;
    request.modifiers = slot.modifiers;
    request.maxCount = static_cast<std::int32_t>(count);
    request.unitPrice = static_cast<std::int32_t>(price);
    request.priceKnown = true;
    request.onAccept = [this, id = slot.ids.back(), type = slot.type](std::int32_t n) {
        if (actions.hasRoom && !actions.hasRoom(type, n)) {
            play(kSoundNoCanDo);
            if (actions.systemMessage)
                actions.systemMessage(text("pickup.c:CarryingTooMuch"));
            return;
        }
        if (n == 1) {
            if (actions.buyItem)
                actions.buyItem(id);
        } else if (actions.buyStack) {
            actions.buyStack(type, static_cast<std::uint8_t>(n));
        }
    };
    openQuantity(text("BuyLabel", "GUIShop.c"), std::move(request), {x, y});
    return true;
}

bool TradeScreens::shopWheel(int direction, float x, float y) {
    if (!shopOpen || shopMode != kShopBuy || !inRoot(shopRoot, x, y))
        return false;
    const std::int32_t v = direction * 50 + shopScroll;
    if (direction == -1)
        setShopScroll(v < 0 ? 0 : v / 50 * 50);
    else
        setShopScroll(std::min(300, v / 50 * 50));
    return true;
}

void TradeScreens::drawShopRoot(gui::Painter& painter) {
    painter.image("ShopBase", 0, 0);
    painter.image(shopMode == kShopBuy    ? "ShopTradeMode"
                  : shopMode == kShopSell ? "ShopIdentifyMode"
                                          : "ShopRepairMode",
                  0, 0);
}

// The most lines of a shop's text box.
constexpr std::size_t kShopTextLines = 128;

void TradeScreens::drawShopGrid(gui::Window& grid, gui::Painter& painter) {
    int gx = 0, gy = 0;
    grid.screenPosition(gx, gy);
    constexpr std::uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF;
    if (shopMode != kShopBuy) {
        painter.image("ShopTextBorder", 0, 0);
        const std::string shown = shopMode == kShopSell     ? text("SellInstructions", "GUIShop.c")
                                  : shopMode == kShopRepair ? text("RepairInstructions", "GUIShop.c")
                                                            : shopText;
        painter.paragraphs(shown, gx + 8, gy + 8, false, kWhite, grid.width - 16, kShopTextLines);
        return;
    }
    const SDL_FRect clip = painter.toScreen(gx, gy, grid.width, grid.height);
    const SDL_Rect clipRect{static_cast<int>(clip.x), static_cast<int>(clip.y), static_cast<int>(clip.w),
                            static_cast<int>(clip.h)};
    if (painter.renderer)
        SDL_SetRenderClipRect(painter.renderer, &clipRect);
    for (int row = 0; row < 10; ++row) {
        const int rowY = gy + 50 * row - shopScroll;
        if (rowY < gy - 49 || rowY >= gy + grid.height)
            continue;
        painter.image(row % 2 == 0 ? "ShopInventoryBar1" : "ShopInventoryBar2", gx, rowY);
        for (int column = 0; column < 6; ++column) {
            const ItemSlot& slot = shopSlots[static_cast<std::size_t>(column * 10 + row)];
            if (slot.empty())
                continue;
            const int cx = gx + 50 * column;
            drawItem(painter, slot.type, slot.modifiers, {static_cast<float>(cx + 25), static_cast<float>(rowY + 25)});
            if (gold < static_cast<std::uint32_t>(slot.number))
                painter.fillBlended(cx, rowY, 50, 50, 0x80000000);
            if (slot.ids.size() >= 2)
                painter.text(std::to_string(slot.ids.size()), cx + 5, rowY + 5, false, kWhite, 0);
            painter.text(std::to_string(static_cast<std::uint32_t>(slot.number)), cx + 5, rowY + 35, false, kYellow, 0);
        }
    }
    if (painter.renderer)
        SDL_SetRenderClipRect(painter.renderer, nullptr);
}

} // namespace qorsdl
