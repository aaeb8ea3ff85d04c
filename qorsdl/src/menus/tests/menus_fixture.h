#pragma once

// The menus over the fixture window files, as the program runs them: real
// window trees, the frame's update, clicks and keys as the window set
// delivers them.

#include "qorsdl/src/menus/menus.h"

#include "qor/tables/modifier_db.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::test {

using State = Menus::State;

struct MenusFixture {
    explicit MenusFixture(bool campaign = true) {
        qor::testdata::writeMenuWindows(folder / "window");
        if (campaign)
            folder.write("maps/con01a/con01a.map", std::string_view("map"));
        gui::Resources resources;
        resources.playSound = [this](std::uint32_t id) { sounds.push_back(id); };
        Menus::Callbacks cb;
        cb.join = [this](const std::string& address, const qor::client::PlayerProfile& p) {
            joins.emplace_back(address, p);
        };
        cb.quit = [this] { ++quits; };
        cb.startSolo = [this](const Menus::SoloStart& s) { solos.push_back(s); };
        menus = std::make_unique<Menus>(resources, folder.path(), nullptr, Menus::defaultProfile(), modifiers, cb);
        menus->playerKeys = qor::testdata::testPlayerKeys();
        menus->log = [this](const std::string& line) { logs.push_back(line); };
    }
    // Frames until the menus rest (slides done, nothing deferred), at most n.
    void settle(int frames = 200) {
        for (int i = 0; i < frames; ++i) {
            clock += 33;
            menus->update(clock);
            if (!menus->windows.sliding() && menus->deferred.empty() && !menus->leaving &&
                menus->scriptCommands.empty())
                return;
        }
    }
    void click(std::uint32_t id) {
        gui::Window* w = nullptr;
        for (gui::Window* root : {menus->dialogWindow, menus->screen, menus->optionsBar})
            if (root && !w)
                w = root->find(id);
        ASSERT_NE(w, nullptr) << id;
        w->notify(gui::kClick);
    }
    void key(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = code;
        menus->handleEvent(e, 640, 480, clock);
    }
    std::vector<int> stack() const {
        std::vector<int> s;
        for (State st : menus->stateStack)
            s.push_back(static_cast<int>(st));
        return s;
    }
    bool logged(std::string_view part) const {
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    qor::testdata::TempFolder folder{"qor-menus"};
    qor::things::ModifierDb modifiers;
    std::unique_ptr<Menus> menus;
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, qor::client::PlayerProfile>> joins;
    std::vector<Menus::SoloStart> solos;
    int quits = 0;
    std::uint64_t clock = 1000;
};

} // namespace qorsdl::test
