#pragma once

// The trade screens over the small game, their window files written by the
// fixture writer, and every action recorded as a line of text.

#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"
#include "qorsdl/src/ingame/trade_screens.h"
#include "testdata/gui/trade_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorsdl::test {

struct TradeRig {
    explicit TradeRig(std::vector<std::pair<std::string, std::u16string>> texts = {}, bool writeWindows = true,
                      int width = 800, int height = 600)
        : game(width, height),
          table(stringTable(texts)),
          inventory(game.things, game.art, game.modifiers, &table, *game.sprites, nullptr),
          names(game.things, game.art, game.modifiers, &table) {
        if (writeWindows)
            qor::testdata::writeTradeWindows(game.folder.path());
        build();
    }

    void build() {
        gui::Resources r;
        r.things = &game.things;
        r.sprites = game.sprites.get();
        r.font = game.font.get();
        r.strings = &table;
        r.playSound = [this](std::uint32_t id) { sounds.push_back(id); };
        screens.reset();
        screens = std::make_unique<TradeScreens>(r, game.folder.path(), inventory, names, game.art, actions());
    }

    TradeScreens::Actions actions() {
        TradeScreens::Actions a;
        const auto say = [this](std::string s) { calls.push_back(std::move(s)); };
        a.exitShop = [say] { say("exit"); };
        a.buyItem = [say](std::uint16_t id) { say("buy " + std::to_string(id)); };
        a.buyStack = [say](std::uint16_t t, std::uint8_t n) {
            say("buyStack " + std::to_string(t) + " " + std::to_string(n));
        };
        a.sellItem = [say](std::uint16_t id) { say("sell " + std::to_string(id)); };
        a.sellStack = [say](std::uint16_t t, std::uint8_t n) {
            say("sellStack " + std::to_string(t) + " " + std::to_string(n));
        };
        a.repairItem = [say](std::uint16_t id) { say("repair " + std::to_string(id)); };
        a.acceptTrade = [say] { say("accept"); };
        a.cancelTrade = [say] { say("cancelTrade"); };
        a.withdrawItem = [say](std::uint16_t id) { say("withdraw " + std::to_string(id)); };
        a.answer = [say](std::uint8_t c) { say("answer " + std::to_string(c)); };
        a.replaySpeech = [say] { say("replay"); };
        return a;
    }

    // One frame at 800 x 600, where layout (x, y) is output (x + 160, y + 120).
    void frame() { screens->update(game.world, ++now, ++frames, false, 800, 600); }
    static SDL_FPoint out(float lx, float ly) { return {lx + 160, ly + 120}; }
    bool mouse(SDL_EventType type, SDL_FPoint p, std::uint8_t button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = p.x;
        e.button.y = p.y;
        return screens->handleEvent(e, game.world, 800, 600);
    }
    // A click on the centre of a window found by id, then the frame that runs
    // what the click queued.
    void click(std::uint32_t id) {
        gui::Window* w = nullptr;
        for (auto& root : screens->windows)
            if (!w)
                w = root->find(id);
        ASSERT_NE(w, nullptr) << id;
        int x = 0, y = 0;
        w->screenPosition(x, y);
        const SDL_FPoint p = out(static_cast<float>(x + w->width / 2), static_cast<float>(y + w->height / 2));
        mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, p);
        mouse(SDL_EVENT_MOUSE_BUTTON_UP, p);
    }
    std::string textOf(gui::Window* root, std::uint32_t id) {
        auto* w = root ? root->find(id) : nullptr;
        return w ? w->text : "<none>";
    }

    Game game;
    qor::strings::StringTable table;
    Inventory inventory;
    ItemNames names;
    std::unique_ptr<TradeScreens> screens;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> sounds;
    std::uint64_t now = 1000;
    std::uint32_t frames = 0;
};

} // namespace qorsdl::test
