// The trade window between two players: both offers in 2 x 2 grids, the
// names, the gold values and the accept marks, as the host keeps them.

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/trade_screens.h"

#include "client/world.h"

#include <unordered_set>

namespace qorsdl {

namespace {

// Wands, weapons and armour never share a cell.
constexpr std::uint32_t kOwnCell = 0x3001000;
constexpr std::uint64_t kClickMs = 332;
constexpr int kFillOrder[] = {0, 2, 1, 3};

} // namespace

void TradeScreens::tradeStep(const qor::client::World& world) {
    if (world.trade.mode == 2) {
        if (!tradeOpen)
            openTrade(world);
        if (!tradeRoot)
            return;
        syncTrade(world);
        tradeRoot->x = 838 - visibleWidth;
        tradeRoot->y = 673 - visibleHeight;
        const auto& values = world.trade.goldValues;
        if (auto* w = tradeRoot->find(3711))
            w->text = std::to_string(values[0]);
        if (auto* w = tradeRoot->find(3712))
            w->text = values[1] != 0 ? "(" + std::to_string(values[1]) + ")" : std::string();
        if (auto* w = tradeRoot->find(3713))
            w->text = std::to_string(values[2]);
    } else if (tradeOpen) {
        closeTrade();
    }
}

void TradeScreens::openTrade(const qor::client::World& world) {
    tradeOpen = true;
    for (auto& slot : mySlots)
        slot.reset();
    for (auto& slot : theirSlots)
        slot.reset();
    pressing = false;
    if (tradeRoot) {
        if (auto* w = tradeRoot->find(3702)) {
            const auto me = world.players.find(world.localId);
            w->text = me != world.players.end() ? me->second.name : std::string();
        }
        if (auto* w = tradeRoot->find(3703))
            w->text = world.trade.partnerName;
        tradeRoot->show(true);
    }
    if (inventory.mode != 1 && inventory.mode != 2)
        inventory.toggle();
}

void TradeScreens::closeTrade() {
    tradeOpen = false;
    pressing = false;
    if (tradeRoot)
        tradeRoot->show(false);
    if (inventory.mode == 1 || inventory.mode == 2)
        inventory.toggle();
}

void TradeScreens::syncTrade(const qor::client::World& world) {
    syncTradeSide(mySlots, world.trade.offersA);
    syncTradeSide(theirSlots, world.trade.offersB);
}

void TradeScreens::syncTradeSide(std::array<ItemSlot, 4>& slots, const std::vector<qor::client::TradeOffer>& offers) {
    std::unordered_set<std::uint16_t> held = keepListed(slots, offers);
    for (const auto& offer : offers) {
        if (held.count(offer.key))
            continue;
        const TypeArt* art = thingArt.byType(offer.second);
        ItemSlot* chosen = nullptr;
        if (!(art && (art->classes & kOwnCell)))
            for (auto& slot : slots)
                if (!slot.empty() && slot.type == offer.second) {
                    chosen = &slot;
                    break;
                }
        if (!chosen)
            for (const int i : kFillOrder)
                if (slots[static_cast<std::size_t>(i)].empty()) {
                    chosen = &slots[static_cast<std::size_t>(i)];
                    break;
                }
        if (!chosen)
            continue;
        if (chosen->empty()) {
            chosen->type = offer.second;
            chosen->modifiers = modifierBytes(offer.fourth);
            chosen->number = 0;
        }
        chosen->ids.push_back(offer.key);
        chosen->number = static_cast<std::int32_t>(static_cast<std::uint32_t>(chosen->number) +
                                                   static_cast<std::uint32_t>(offer.third));
        held.insert(offer.key);
    }
}

std::optional<int> TradeScreens::tradeSlotAt(bool own, float x, float y) const {
    auto* grid = tradeRoot ? tradeRoot->find(own ? 3704 : 3705) : nullptr;
    if (!grid)
        return std::nullopt;
    int gx = 0, gy = 0;
    grid->screenPosition(gx, gy);
    if (x < static_cast<float>(gx) || y < static_cast<float>(gy) || x >= static_cast<float>(gx + grid->width) ||
        y >= static_cast<float>(gy + grid->height))
        return std::nullopt;
    const int dx = static_cast<int>(x) - gx;
    const int dy = static_cast<int>(y) - gy;
    const int row = dy > 49 ? 1 : dy / 50;
    const int column = dx > 49 ? 1 : 0;
    const int index = column * 2 + row;
    const auto& slots = own ? mySlots : theirSlots;
    if (slots[static_cast<std::size_t>(index)].empty())
        return std::nullopt;
    return index;
}

bool TradeScreens::tradePress(float x, float y, std::uint64_t now) {
    const auto index = tradeSlotAt(true, x, y);
    if (!index)
        return false;
    pressing = true;
    pressedSlot = *index;
    pressTime = now;
    pressPoint = {x, y};
    play(kSoundPickup);
    return true;
}

void TradeScreens::tradeRelease(float x, float y, std::uint64_t now) {
    pressing = false;
    const float dx = x - pressPoint.x, dy = y - pressPoint.y;
    // Only a short drag (quick and moved) inside the own grid is ignored: a
    // release in place withdraws however long the press was held, as does a
    // slow release anywhere.
    const bool shortDrag = now - pressTime <= kClickMs && dx * dx + dy * dy >= 100;
    bool inGrid = false;
    if (auto* grid = tradeRoot ? tradeRoot->find(3704) : nullptr) {
        int gx = 0, gy = 0;
        grid->screenPosition(gx, gy);
        inGrid = x >= static_cast<float>(gx) && y >= static_cast<float>(gy) &&
                 x < static_cast<float>(gx + grid->width) && y < static_cast<float>(gy + grid->height);
    }
    if (inGrid && shortDrag)
        return;
    const auto& slot = mySlots[static_cast<std::size_t>(pressedSlot & 3)];
    if (!slot.empty() && actions.withdrawItem)
        actions.withdrawItem(slot.ids.back());
}

void TradeScreens::onTradeMessage(int code, gui::Window& sender) {
    if (code != gui::kClick)
        return;
    play(kSoundButtonPress);
    if (sender.id == 3708)
        pending.push_back([this] {
            if (actions.acceptTrade)
                actions.acceptTrade();
        });
    else if (sender.id == 3710)
        pending.push_back([this] {
            if (actions.cancelTrade)
                actions.cancelTrade();
        });
}

void TradeScreens::drawTradeRoot(gui::Painter& painter, const qor::client::World& world) {
    if (!tradeRoot)
        return;
    int x = 0, y = 0;
    tradeRoot->screenPosition(x, y);
    painter.image("TradeBase", x, y);
    painter.image("TradeGold", x - 5, y);
    painter.image("TradeGold", x + 243, y);
    const auto held = [&](std::uint32_t id) {
        auto* w = tradeRoot->find(id);
        return w && (w->state & gui::kPressed);
    };
    const std::uint8_t accept = world.trade.acceptState;
    if (accept & 1)
        painter.image("TradeLeftAcceptLit", x, y);
    else if (held(3708))
        painter.image("TradeLeftAcceptPushed", x, y);
    if (accept & 2)
        painter.image("TradeRightAcceptLit", x, y);
    if (held(3710))
        painter.image("TradeCancelLit", x, y);
    constexpr std::uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF;
    const auto grid = [&](std::uint32_t id, const std::array<ItemSlot, 4>& slots) {
        int gx = 0, gy = 0;
        if (auto* w = tradeRoot->find(id))
            w->screenPosition(gx, gy);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const ItemSlot& slot = slots[static_cast<std::size_t>(column * 2 + row)];
                if (slot.empty())
                    continue;
                const int cx = gx + 50 * column, cy = gy + 50 * row;
                drawItem(painter, slot.type, slot.modifiers,
                         {static_cast<float>(cx + 25), static_cast<float>(cy + 25)});
                painter.text(std::to_string(slot.ids.size()), cx + 5, cy + 5, false, kWhite, 0);
                painter.text(std::to_string(static_cast<std::uint32_t>(slot.number)), cx + 5, cy + 35, false, kYellow,
                             0);
            }
    };
    grid(3704, mySlots);
    grid(3705, theirSlots);
}

} // namespace qorsdl
