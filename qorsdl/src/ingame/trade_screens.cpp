#include "qorsdl/src/ingame/trade_screens.h"

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"

#include "client/world.h"

#include <cmath>
#include <exception>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kMessageButtons[] = {gui::kDialogOkId, gui::kDialogCancelId, gui::kDialogNoId,
                                             gui::kDialogYesId};

} // namespace

std::array<std::uint8_t, 4> modifierBytes(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

TradeScreens::TradeScreens(gui::Resources shared, std::filesystem::path windowFolder, Inventory& items,
                           ItemNames& names, ThingArt& art, Actions callbacks)
    : gui::WindowSet(std::move(shared)),
      folder(std::move(windowFolder)),
      inventory(items),
      itemNames(names),
      thingArt(art),
      actions(std::move(callbacks)) {
    layout = [](int w, int h) {
        const float s = hudScale(w, h);
        return gui::LayoutFit{s, static_cast<float>(w) - 640 * s, static_cast<float>(h) - 480 * s};
    };

    shopRoot =
        loadScreen("Shop.wnd", [this](gui::Window&, int code, gui::Window& sender) { onShopMessage(code, sender); });
    if (shopRoot) {
        shopRoot->onDraw = [this](gui::Window&, gui::Painter& p) { drawShopRoot(p); };
        if (auto* grid = shopRoot->find(3806))
            grid->onDraw = [this](gui::Window& w, gui::Painter& p) { drawShopGrid(w, p); };
        if (auto* slider = shopRoot->find(3807)) {
            slider->enabledImage = "ShopInventorySlider";
            slider->hiliteImage = "ShopInventorySliderSelected";
            slider->status |= gui::status::kImage;
            slider->imageOffsetX = 0;
            slider->imageOffsetY = -15;
        }
        shopRoot->show(false);
    }

    dialogRoot = loadScreen("Dialog.wnd",
                            [this](gui::Window&, int code, gui::Window& sender) { onDialogMessage(code, sender); });
    if (dialogRoot) {
        dialogRoot->onDraw = [](gui::Window& w, gui::Painter& p) { p.image(w.backgroundImage, 0, 0); };
        if (auto* slider = dialogRoot->find(3904)) {
            slider->enabledImage = "UISlider";
            slider->hiliteImage = "UISliderLit";
            slider->status |= gui::status::kImage;
        }
        if (auto* goOn = dialogRoot->find(3906))
            goOn->onDraw = [this](gui::Window& w, gui::Painter& p) { drawGoOn(w, p); };
        dialogRoot->show(false);
    }

    tradeRoot =
        loadScreen("Trade.wnd", [this](gui::Window&, int code, gui::Window& sender) { onTradeMessage(code, sender); });
    if (tradeRoot) {
        tradeRoot->onDraw = [](gui::Window&, gui::Painter&) {};
        tradeRoot->show(false);
    }

    quantityRoot = loadScreen("MultMove.wnd",
                              [this](gui::Window&, int code, gui::Window& sender) { onQuantityMessage(code, sender); });
    if (quantityRoot) {
        quantityRoot->status |= gui::status::kAbove;
        quantityRoot->onDraw = [this](gui::Window& w, gui::Painter& p) { drawQuantity(w, p); };
        quantityRoot->show(false);
    }
}

gui::Window* TradeScreens::loadScreen(const char* name, const gui::MessageHandler& handler) {
    try {
        return load(folder / name, handler);
    } catch (const std::exception& e) {
        // Said once here: the screen stays absent for the whole game.
        SDL_Log("trade screens: \"%s\" did not load: %s", name, e.what());
        return nullptr;
    }
}

void TradeScreens::play(std::uint32_t sound) const {
    if (resources.playSound)
        resources.playSound(sound);
}

SDL_FPoint TradeScreens::toLayout(float x, float y, int width, int height) const {
    return painter(nullptr, width, height).toLayout(x, y);
}

SDL_FPoint TradeScreens::mouseInLayout() const {
    float mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    return toLayout(mx, my, outputWidth_, outputHeight_);
}

bool TradeScreens::inRoot(const gui::Window* root, float x, float y) const {
    if (!root)
        return false;
    return x >= static_cast<float>(root->x) && y >= static_cast<float>(root->y) &&
           x < static_cast<float>(root->x + root->width) && y < static_cast<float>(root->y + root->height);
}

std::string TradeScreens::text(std::string_view key, std::string_view section) const {
    return resources.text(key, section);
}

SDL_Rect TradeScreens::visibleArea() const {
    return {640 - visibleWidth, 480 - visibleHeight, visibleWidth, visibleHeight};
}

void TradeScreens::drawItem(gui::Painter& painter, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                            SDL_FPoint point) {
    // The icon's position is in layout units that the draw scales: the
    // screens' offset goes in as layout units too.
    inventory.drawItemIcon(painter.renderer, type, modifiers, point.x + painter.offsetX / painter.scale,
                           point.y + painter.offsetY / painter.scale, painter.scale);
}

void TradeScreens::update(const qor::client::World& world, std::uint64_t nowMs, std::uint32_t frameNumber, bool speech,
                          int width, int height) {
    const float scale = hudScale(width, height);
    visibleWidth = static_cast<std::int32_t>(std::lround(static_cast<float>(width) / scale));
    visibleHeight = static_cast<std::int32_t>(std::lround(static_cast<float>(height) / scale));
    outputWidth_ = width;
    outputHeight_ = height;
    frame = frameNumber;
    speechPlaying = speech;
    gold = world.gold;

    shopStep(world);
    dialogStep(world, scale);
    tradeStep(world);
    quantityTexts();
    WindowSet::update(nowMs);

    auto run = std::move(pending);
    pending.clear();
    for (auto& action : run)
        action();
}

bool TradeScreens::handleEvent(const SDL_Event& event, const qor::client::World& world, int width, int height) {
    (void)world;
    const bool modalOpen = quantity.has_value() || messageRoot != nullptr;
    const bool isButton = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (modalOpen) {
        const bool used = WindowSet::handleEvent(event, width, height);
        if (isButton || event.type == SDL_EVENT_MOUSE_WHEEL)
            return true;
        if (event.type == SDL_EVENT_MOUSE_MOTION)
            return false;
        return used;
    }
    if (!shopOpen && !dialogOpen && !tradeOpen)
        return false;

    const auto setResult = [&](bool used) {
        if (event.type == SDL_EVENT_MOUSE_MOTION)
            return false;
        if (isButton)
            return used || hitTest(width, height, event.button.x, event.button.y);
        return used;
    };

    if (isButton && event.button.button == SDL_BUTTON_LEFT) {
        const SDL_FPoint p = toLayout(event.button.x, event.button.y, width, height);
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
            if (buyPress(p.x, p.y))
                return true;
            if (tradeOpen && tradePress(p.x, p.y, SDL_GetTicks()))
                return true;
        } else if (pressing) {
            tradeRelease(p.x, p.y, SDL_GetTicks());
            return true;
        }
    } else if (event.type == SDL_EVENT_MOUSE_WHEEL) {
        float mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        const SDL_FPoint p = toLayout(mx, my, width, height);
        const int direction = event.wheel.y > 0 ? -1 : (event.wheel.y < 0 ? 1 : 0);
        if (shopWheel(direction, p.x, p.y) || dialogWheel(direction, p.x, p.y))
            return true;
    }
    return setResult(WindowSet::handleEvent(event, width, height));
}

void TradeScreens::draw(SDL_Renderer* renderer, const qor::client::World& world, int width, int height) {
    if (shopOpen || dialogOpen || tradeOpen) {
        if (tradeOpen && tradeRoot)
            tradeRoot->onDraw = [this, &world](gui::Window&, gui::Painter& p) { drawTradeRoot(p, world); };
        WindowSet::draw(renderer, width, height);
    } else if (quantity || messageRoot) {
        WindowSet::draw(renderer, width, height);
    }
}

bool TradeScreens::hitTest(int width, int height, float x, float y) const {
    if (quantity || messageRoot)
        return true;
    const SDL_FPoint p = toLayout(x, y, width, height);
    return (shopOpen && inRoot(shopRoot, p.x, p.y)) || (dialogOpen && inRoot(dialogRoot, p.x, p.y)) ||
           (tradeOpen && inRoot(tradeRoot, p.x, p.y));
}

std::optional<CursorKind> TradeScreens::cursorKind() const {
    if (!shopOpen)
        return std::nullopt;
    if (shopMode == kShopBuy)
        return CursorKind::CursorBuy;
    if (shopMode == kShopSell)
        return CursorKind::CursorSell;
    if (shopMode == kShopRepair && inventory.shopClick == 2)
        return CursorKind::CursorRepair;
    return std::nullopt;
}

bool TradeScreens::cancel() {
    if (quantity) {
        auto onCancel = quantity->onCancel;
        closeQuantity();
        if (onCancel)
            onCancel();
        return true;
    }
    if (messageRoot) {
        closeMessage();
        modal = nullptr;
        return true;
    }
    if (shopOpen) {
        if (actions.exitShop)
            actions.exitShop();
        inventory.shopClick = 0;
        return true;
    }
    if (!dialogOpen) {
        if (tradeOpen) {
            if (actions.cancelTrade)
                actions.cancelTrade();
            return true;
        }
        return false;
    }
    if (actions.answer)
        actions.answer(0);
    return true;
}

void TradeScreens::closeMessage() {
    if (messageRoot)
        close(messageRoot);
    messageRoot = nullptr;
}

void TradeScreens::message(const std::string& title, const std::string& body) {
    closeMessage();
    try {
        messageRoot = load(folder / "dlg.wnd", [this](gui::Window&, int code, gui::Window& sender) {
            if (code != gui::kClick)
                return;
            bool button = false;
            for (const std::uint32_t id : kMessageButtons)
                button = button || sender.id == id;
            if (!button)
                return;
            play(kSoundButtonPress);
            pending.push_back([this] {
                closeMessage();
                modal = quantity ? quantityRoot : nullptr;
            });
        });
    } catch (const std::exception&) {
        messageRoot = nullptr;
    }
    if (!messageRoot)
        return;
    messageRoot->status |= gui::status::kAbove;
    messageRoot->x = 640 - visibleWidth + (visibleWidth - messageRoot->width) / 2;
    messageRoot->y = 480 - visibleHeight + (visibleHeight - messageRoot->height) / 2;
    if (auto* w = messageRoot->find(gui::kDialogTitleId))
        w->text = title;
    if (auto* w = messageRoot->find(gui::kDialogMessageId))
        w->text = body;
    messageRoot->showDialogButtons(gui::dialog_button::kOk);
    modal = messageRoot;
}

void TradeScreens::notEnoughGold(std::int32_t amount) {
    std::string body = text("NotEnoughGold", "GUIShop.c");
    for (const char* mark : {"%d", "%u", "%i"}) {
        if (const auto at = body.find(mark); at != std::string::npos) {
            body.replace(at, 2, std::to_string(static_cast<std::uint32_t>(amount)));
            break;
        }
    }
    message(text("ShopInformationTitle", "GUIShop.c"), body);
    play(kSoundNoCanDo);
}

std::string TradeScreens::tooltip(float x, float y, int width, int height, const qor::client::World& world) {
    if (quantity || messageRoot)
        return {};
    const SDL_FPoint p = toLayout(x, y, width, height);
    const ItemSlot* slot = nullptr;
    if (shopOpen && shopMode == kShopBuy)
        if (const auto i = shopSlotAt(p.x, p.y))
            slot = &shopSlots[static_cast<std::size_t>(*i)];
    if (!slot && tradeOpen) {
        if (const auto i = tradeSlotAt(true, p.x, p.y))
            slot = &mySlots[static_cast<std::size_t>(*i)];
        else if (const auto j = tradeSlotAt(false, p.x, p.y))
            slot = &theirSlots[static_cast<std::size_t>(*j)];
    }
    if (!slot)
        return {};
    return itemNames.tooltip(slot->ids.back(), slot->type, slot->modifiers, world,
                             [this](std::uint16_t id, std::uint8_t kind) {
                                 if (actions.requestBookData)
                                     actions.requestBookData(id, kind);
                             });
}

} // namespace qorsdl
