#pragma once

// The screens through which the local player deals with the host outside the
// world view: the shop, the trade window between two players, the
// conversation window, the quantity dialog and a one-button message box. They
// keep no game state: each frame they follow the trade and dialog state of
// the client's world replica, and clicks become calls of their Actions.

#include "qorsdl/src/gui/window_set.h"
#include "qorsdl/src/ingame/cursors.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qor::client {
class World;
struct TradeOffer;
} // namespace qor::client

namespace qorsdl {

class Inventory;
class ItemNames;
class ThingArt;

class TradeScreens : public gui::WindowSet {
public:
    struct ItemSlot {
        std::uint16_t type = 0;
        std::array<std::uint8_t, 4> modifiers{0xFF, 0xFF, 0xFF, 0xFF};
        std::vector<std::uint16_t> ids;
        std::int32_t number = 0;
        bool empty() const { return ids.empty(); }
        void reset() { *this = ItemSlot{}; }
    };

    // How the screens act on the game; each is called only when set.
    struct Actions {
        std::function<void()> exitShop;
        std::function<void(std::uint16_t)> buyItem;
        std::function<void(std::uint16_t, std::uint8_t)> buyStack;
        std::function<void(std::uint16_t)> sellItem;
        std::function<void(std::uint16_t, std::uint8_t)> sellStack;
        std::function<void(std::uint16_t)> repairItem;
        std::function<void(std::uint16_t)> askSellPrice;
        std::function<void(std::uint16_t)> askRepairCost;
        std::function<void()> acceptTrade;
        std::function<void()> cancelTrade;
        std::function<void(std::uint16_t)> withdrawItem;
        std::function<void(std::uint8_t)> answer;
        std::function<void()> replaySpeech;
        std::function<std::string(const std::string&)> text;
        std::function<bool(std::uint16_t, int)> hasRoom;
        std::function<void(const std::string&)> systemMessage;
        std::function<void(std::uint16_t, std::uint8_t)> requestBookData;
    };

    struct QuantityRequest {
        std::uint16_t itemId = 0;
        std::uint16_t itemType = 0;
        std::array<std::uint8_t, 4> modifiers{0xFF, 0xFF, 0xFF, 0xFF};
        std::int32_t count = 1;
        std::int32_t maxCount = 1;
        std::int32_t unitPrice = 0;
        bool priceKnown = false;
        std::function<void(std::int32_t)> onAccept;
        std::function<void()> onCancel;
    };

    static constexpr std::size_t kShopSlots = 60;
    static constexpr std::size_t kStackLimit = 32;
    static constexpr std::uint32_t kSoundButtonPress = 766;
    static constexpr std::uint32_t kSoundNoCanDo = 925;
    static constexpr std::uint32_t kSoundPickup = 791;
    // Shop modes.
    enum : std::int32_t { kShopClosed = 0, kShopGreeting = 1, kShopBuy = 2, kShopSell = 3, kShopRepair = 4 };

    TradeScreens(gui::Resources resources, std::filesystem::path folder, Inventory& inventory, ItemNames& itemNames,
                 ThingArt& thingArt, Actions actions);

    void update(const qor::client::World& world, std::uint64_t nowMs, std::uint32_t frame, bool speechPlaying,
                int width, int height);
    bool handleEvent(const SDL_Event& event, const qor::client::World& world, int width, int height);
    void draw(SDL_Renderer* renderer, const qor::client::World& world, int width, int height);
    std::string tooltip(float x, float y, int width, int height, const qor::client::World& world);
    bool hitTest(int width, int height, float x, float y) const;
    std::optional<CursorKind> cursorKind() const;
    bool cancel();
    void message(const std::string& title, const std::string& body);
    void askQuantity(const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int largest,
                     int width, SDL_FPoint point, int height, std::function<void(std::int32_t)> accept);
    void notEnoughGold(std::int32_t amount);
    std::string text(std::string_view key, std::string_view section = {}) const;
    SDL_Rect visibleArea() const;
    void drawItem(gui::Painter& painter, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                  SDL_FPoint point);

    // Quantity dialog.
    void openQuantity(const std::string& label, QuantityRequest request, SDL_FPoint point);
    void closeQuantity();

    // Shop.
    void openShop(const qor::client::World& world);
    void closeShop();
    void syncShop(const qor::client::World& world);
    std::optional<int> shopSlotAt(float x, float y) const;
    void setShopScroll(std::int32_t v);
    void setMode(std::int32_t mode);

    // Player trade.
    void openTrade(const qor::client::World& world);
    void closeTrade();
    void syncTrade(const qor::client::World& world);
    std::optional<int> tradeSlotAt(bool own, float x, float y) const;

    // Conversation.
    void openDialog(const qor::client::World& world, float scale);
    void layoutDialog(float scale);
    void setDialogScroll(std::int32_t top);
    void closeDialog();

    std::filesystem::path folder;
    Inventory& inventory;
    ItemNames& itemNames;
    ThingArt& thingArt;
    Actions actions;
    std::int32_t visibleWidth = 640, visibleHeight = 480;
    std::uint32_t frame = 0;
    bool speechPlaying = false;
    std::uint32_t gold = 0;

    bool shopOpen = false;
    std::int32_t shopMode = kShopGreeting;
    gui::Window* shopRoot = nullptr;
    std::string shopText;
    std::array<ItemSlot, kShopSlots> shopSlots;
    std::int32_t shopScroll = 0;
    std::uint32_t seenRefusals = 0, seenSellOffers = 0, seenRepairOffers = 0;
    bool sellPending = false, repairPending = false;

    bool dialogOpen = false;
    gui::Window* dialogRoot = nullptr;
    std::uint32_t dialogSerial = 0;
    std::string dialogText;
    float dialogScale = 0;

    bool tradeOpen = false;
    gui::Window* tradeRoot = nullptr;
    std::array<ItemSlot, 4> mySlots, theirSlots;
    std::int32_t pressedSlot = 0;
    std::uint64_t pressTime = 0;
    bool pressing = false;
    SDL_FPoint pressPoint{};

    gui::Window* quantityRoot = nullptr;
    std::optional<QuantityRequest> quantity;
    gui::Window* messageRoot = nullptr;
    std::vector<std::function<void()>> pending;

private:
    gui::Window* loadScreen(const char* name, const gui::MessageHandler& handler);
    gui::Window* in(gui::Window* root, std::uint32_t id) const { return root ? root->find(id) : nullptr; }
    void play(std::uint32_t sound) const;
    SDL_FPoint toLayout(float x, float y, int width, int height) const;
    // The mouse in layout units, for the output size of the last update.
    SDL_FPoint mouseInLayout() const;
    bool inRoot(const gui::Window* root, float x, float y) const;

    void shopStep(const qor::client::World& world);
    void onShopMessage(int code, gui::Window& sender);
    bool buyPress(float x, float y);
    bool shopWheel(int direction, float x, float y);
    void drawShopRoot(gui::Painter& painter);
    void drawShopGrid(gui::Window& grid, gui::Painter& painter);

    void tradeStep(const qor::client::World& world);
    // Takes out of the slots every id the host's list no longer names (a slot
    // left without ids is emptied) and gives the ids still placed.
    template <class Entries>
    static std::unordered_set<std::uint16_t> keepListed(std::span<ItemSlot> slots, const Entries& list) {
        std::unordered_set<std::uint16_t> listed;
        for (const auto& entry : list)
            listed.insert(entry.key);
        std::unordered_set<std::uint16_t> placed;
        for (auto& slot : slots) {
            std::erase_if(slot.ids, [&](std::uint16_t id) { return !listed.count(id); });
            if (slot.ids.empty())
                slot.reset();
            placed.insert(slot.ids.begin(), slot.ids.end());
        }
        return placed;
    }
    void syncTradeSide(std::array<ItemSlot, 4>& slots, const std::vector<qor::client::TradeOffer>& offers);
    void onTradeMessage(int code, gui::Window& sender);
    bool tradePress(float x, float y, std::uint64_t now);
    void tradeRelease(float x, float y, std::uint64_t now);
    void drawTradeRoot(gui::Painter& painter, const qor::client::World& world);

    void dialogStep(const qor::client::World& world, float scale);
    void onDialogMessage(int code, gui::Window& sender);
    bool dialogWheel(int direction, float x, float y);
    void drawGoOn(gui::Window& button, gui::Painter& painter);

    void quantityTexts();
    void onQuantityMessage(int code, gui::Window& sender);
    void drawQuantity(gui::Window& root, gui::Painter& painter);
    void closeMessage();

    int outputWidth_ = 640, outputHeight_ = 480;
};

// The four modifier bytes the host packs into one word, low byte first.
std::array<std::uint8_t, 4> modifierBytes(std::uint32_t word);

} // namespace qorsdl
