// The quantity dialog: how many items to buy, sell or move.

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/ingame/trade_screens.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

void TradeScreens::openQuantity(const std::string& label, QuantityRequest request, SDL_FPoint point) {
    if (!quantityRoot) {
        // Nothing could show the request, so it is answered at once as
        // cancelled rather than left open and invisible over the screens.
        if (request.onCancel)
            pending.push_back(std::move(request.onCancel));
        return;
    }
    quantity = std::move(request);
    auto& root = *quantityRoot;
    const int px = static_cast<int>(std::trunc(point.x)) - 103;
    const int py = static_cast<int>(std::trunc(point.y)) - 38;
    root.x = std::min(640 - root.width, std::max(640 - visibleWidth, px));
    root.y = std::min(480 - root.height, std::max(480 - visibleHeight, py));
    if (auto* w = root.find(3606))
        w->text = label;
    root.show(true);
    modal = &root;
}

void TradeScreens::askQuantity(const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int largest,
                               int width, SDL_FPoint point, int height, std::function<void(std::int32_t)> accept) {
    QuantityRequest request;
    request.itemType = type;
    if (modifiers)
        std::copy(modifiers, modifiers + 4, request.modifiers.begin());
    request.maxCount = std::max(1, largest);
    request.onAccept = std::move(accept);
    openQuantity(label, std::move(request), toLayout(point.x, point.y, width, height));
}

void TradeScreens::closeQuantity() {
    quantity.reset();
    if (quantityRoot)
        quantityRoot->show(false);
    if (quantityRoot && modal == quantityRoot)
        modal = messageRoot;
}

void TradeScreens::quantityTexts() {
    if (!quantity || !quantityRoot)
        return;
    if (auto* w = quantityRoot->find(3601))
        w->text = std::to_string(quantity->count);
    if (auto* w = quantityRoot->find(3607))
        w->text = quantity->priceKnown ? std::to_string(static_cast<std::int64_t>(quantity->count) *
                                                        static_cast<std::int64_t>(quantity->unitPrice))
                                       : std::string();
}

void TradeScreens::onQuantityMessage(int code, gui::Window& sender) {
    if (code != gui::kClick || !quantity)
        return;
    play(kSoundButtonPress);
    switch (sender.id) {
        case 3602:
            if (quantity->count < quantity->maxCount)
                ++quantity->count;
            break;
        case 3603:
            if (quantity->count > 1)
                --quantity->count;
            break;
        case 3605:
            pending.push_back([this, onCancel = quantity->onCancel] {
                closeQuantity();
                if (onCancel)
                    onCancel();
            });
            break;
        case 3604:
        case 3606:
            pending.push_back(
                [this, onAccept = quantity->onAccept, count = std::min(quantity->count, quantity->maxCount)] {
                    closeQuantity();
                    if (onAccept)
                        onAccept(count);
                });
            break;
        default:
            break;
    }
}

void TradeScreens::drawQuantity(gui::Window& root, gui::Painter& painter) {
    const SDL_Rect area = visibleArea();
    painter.fillBlended(area.x, area.y, area.w, area.h, 0x80000000);
    int x = 0, y = 0;
    root.screenPosition(x, y);
    const bool priced = quantity && quantity->priceKnown;
    painter.image(priced ? "MultiMoveBase" : "MultiMoveBaseNoTag", x, y);
    if (quantity)
        drawItem(painter, quantity->itemType, quantity->modifiers,
                 {static_cast<float>(x + 103), static_cast<float>(y + 38)});
    const auto lit = [&](std::uint32_t id, const char* image) {
        if (auto* w = root.find(id); w && (w->state & gui::kPressed))
            painter.image(image, x, y);
    };
    lit(3603, "MultiMoveDownLit");
    lit(3602, "MultiMoveUpLit");
    lit(3604, priced ? "MultiMoveYesPressed" : "MultiMoveYesPressedNoTag");
    lit(3605, priced ? "MultiMoveNoPressed" : "MultiMoveNoPressedNoTag");
}

} // namespace qorsdl
