// The key-binding window on the fixture window file: capture, moving keys
// between slots, reloading, applying without losing what was not changed,
// and a window file that cannot be read.
#include "qorsdl/src/windows/input_config_window.h"

#include "qorsdl/src/console/bindings.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/gui/input_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorsdl {
namespace {

constexpr std::int32_t kA = 0x1E, kB = 0x30, kCtrl = 0x1D, kEsc = 0x01;

using qor::config::Binding;

class InputConfigWindowTest : public ::testing::Test {
protected:
    InputConfigWindowTest() : target(640, 480) {
        font = Font::load(target.renderer, folder.path());
        std::filesystem::create_directories(folder.path() / "window");
        qor::testdata::writeWindowFileTo(folder.path() / "window", "InputCfg.wnd", qor::testdata::inputConfigWindow());
        gui::Resources resources;
        resources.font = font.get();
        resources.playSound = [this](std::uint32_t id) { sounds.push_back(id); };
        window = std::make_unique<InputConfigWindow>(
            resources, folder.path(),
            InputConfigWindow::Callbacks{[this](const qor::config::Config& c) { applied.push_back(c); },
                                         [this] { ++closed; }});
        window->log = [this](const std::string& line) { logged.push_back(line); };
        stock.bindings = {Binding{{kA}, {"Jump"}}, Binding{{kCtrl, kA}, {"Taunt"}}, Binding{{kB}, {"Taunt"}},
                          Binding{{kEsc}, {"ToggleQuitMenu"}}};
        stock.settings = {{"VideoMode", "1024 768 16"}};
    }
    int rowOf(const std::string& control) const {
        for (std::size_t i = 0; i < window->rows.size(); ++i)
            if (window->rows[i].control == control)
                return static_cast<int>(i);
        return -1;
    }
    void startCapture(std::uint32_t list, const std::string& control) {
        auto* sender = window->root->find(list);
        ASSERT_NE(sender, nullptr);
        sender->selectedRow = rowOf(control);
        window->onMessage(gui::kClick, *sender);
        ASSERT_TRUE(window->capturing);
    }
    static SDL_Event key(SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = scancode;
        return e;
    }
    qor::testdata::TempFolder folder;
    test::SoftwareTarget target;
    std::unique_ptr<Font> font;
    std::unique_ptr<InputConfigWindow> window;
    std::vector<qor::config::Config> applied;
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> logged;
    int closed = 0;
    qor::config::Config stock;
};

TEST_F(InputConfigWindowTest, LoadsRowsAndCapturesKeys) {
    window->open(stock);
    ASSERT_TRUE(window->isOpen);
    EXPECT_EQ(window->rows.size(), 39u);
    EXPECT_EQ(rowOf("ToggleQuitMenu"), -1);
    const auto& taunt = window->rows[static_cast<std::size_t>(rowOf("Taunt"))];
    EXPECT_EQ(taunt.first, static_cast<std::uint32_t>(kCtrl)); // a chord shows its first key
    EXPECT_EQ(taunt.second, static_cast<std::uint32_t>(kB));
    EXPECT_EQ(window->root->find(912)->rows.size(), 39u);
    EXPECT_FALSE(window->prompt->has(gui::status::kHidden) == false);

    // A for Taunt's second slot leaves Jump without it.
    startCapture(913, "Taunt");
    EXPECT_FALSE(window->prompt->has(gui::status::kHidden));
    EXPECT_NE(window->prompt->find(981)->text.find("'bindevent:Taunt'"), std::string::npos);
    window->handleEvent(key(SDL_SCANCODE_A), 640, 480);
    EXPECT_FALSE(window->capturing);
    EXPECT_EQ(window->rows[static_cast<std::size_t>(rowOf("Jump"))].first, std::nullopt);
    EXPECT_EQ(window->rows[static_cast<std::size_t>(rowOf("Taunt"))].second, static_cast<std::uint32_t>(kA));

    // Escape while capturing changes nothing; the Pause key is ignored.
    startCapture(912, "Jump");
    window->handleEvent(key(SDL_SCANCODE_PAUSE), 640, 480);
    EXPECT_TRUE(window->capturing);
    window->handleEvent(key(SDL_SCANCODE_ESCAPE), 640, 480);
    EXPECT_FALSE(window->capturing);
    EXPECT_EQ(window->rows[static_cast<std::size_t>(rowOf("Jump"))].first, std::nullopt);

    // The wheel while capturing binds the wheel; idle, it scrolls.
    startCapture(912, "Jump");
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 1;
    window->handleEvent(wheel, 640, 480);
    EXPECT_EQ(window->rows[static_cast<std::size_t>(rowOf("Jump"))].first, kWheelUp);
    wheel.wheel.y = -1;
    for (int i = 0; i < 50; ++i)
        window->handleEvent(wheel, 640, 480);
    EXPECT_EQ(window->root->find(911)->topRow, 39 - 340 / 17);
    EXPECT_EQ(window->root->find(913)->topRow, 39 - 340 / 17);

    // Escape when idle closes without applying.
    window->handleEvent(key(SDL_SCANCODE_ESCAPE), 640, 480);
    EXPECT_FALSE(window->isOpen);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sounds.empty());
}

TEST_F(InputConfigWindowTest, ApplyKeepsRowsLeftAloneAndWritesChangedRowsInOrder) {
    window->open(stock);
    startCapture(912, "Jump");
    window->handleEvent(key(SDL_SCANCODE_B), 640, 480); // takes B from Taunt
    startCapture(913, "Jump");
    window->handleEvent(key(SDL_SCANCODE_A), 640, 480);
    // Back twice in one frame: the second close finds the window closed.
    window->onMessage(gui::kClick, *window->root->find(932));
    window->onMessage(gui::kClick, *window->root->find(932));
    EXPECT_TRUE(window->isOpen);
    window->update(100);
    EXPECT_FALSE(window->isOpen);
    ASSERT_EQ(applied.size(), 1u);
    const auto& out = applied[0];
    // Taunt changed (it lost B): its chord goes and its slots are written.
    // Jump: B then A. The quit binding is kept as the file had it.
    const std::vector<Binding> expected{Binding{{kEsc}, {"ToggleQuitMenu"}}, Binding{{kA}, {"Jump"}},
                                        Binding{{kCtrl}, {"Taunt"}}};
    ASSERT_EQ(out.bindings.size(), 4u);
    EXPECT_EQ(out.bindings[0].keys, expected[0].keys);
    EXPECT_EQ(out.bindings[1].keys, std::vector<std::int32_t>{kB});
    EXPECT_EQ(out.bindings[1].controls, std::vector<std::string>{"Jump"});
    EXPECT_EQ(out.bindings[2].keys, std::vector<std::int32_t>{kA});
    EXPECT_EQ(out.bindings[3].keys, std::vector<std::int32_t>{kCtrl});
    EXPECT_EQ(out.settings, stock.settings);

    // Reopened, the rows show the same order.
    window->open(out);
    const auto& jump = window->rows[static_cast<std::size_t>(rowOf("Jump"))];
    EXPECT_EQ(jump.first, static_cast<std::uint32_t>(kB));
    EXPECT_EQ(jump.second, static_cast<std::uint32_t>(kA));

    // Applied with no change at all, a chord survives as it was.
    qor::config::Config chord;
    chord.bindings = {Binding{{kCtrl, kA}, {"Jump", "Taunt"}}};
    window->close(false);
    window->open(chord);
    window->close(true);
    ASSERT_EQ(applied.size(), 2u);
    ASSERT_GE(applied[1].bindings.size(), 1u);
    EXPECT_EQ(applied[1].bindings[0].keys, (std::vector<std::int32_t>{kCtrl, kA}));
    EXPECT_EQ(applied[1].bindings[0].controls, (std::vector<std::string>{"Jump", "Taunt"}));
    EXPECT_EQ(applied[1].bindings.back().controls, std::vector<std::string>{"ToggleQuitMenu"});
}

TEST_F(InputConfigWindowTest, ReloadsFilesAndPickupButton) {
    window->open(stock);
    std::ofstream(folder.path() / "QOR.CFG") << "FXVolume = 50\n---\nMousePickup = Right\nW = Jump\n---\n";
    window->onMessage(gui::kClick, *window->root->find(931));
    EXPECT_EQ(window->config.mousePickup, "Right");
    EXPECT_TRUE(window->root->find(972)->state & gui::kPressed);
    EXPECT_FALSE(window->root->find(971)->state & gui::kPressed);
    EXPECT_EQ(window->config.settings, stock.settings); // other settings kept
    EXPECT_EQ(window->rows[static_cast<std::size_t>(rowOf("Jump"))].first, 0x11u);
    // default.cfg missing: nothing; a bad one: logged, nothing changed.
    window->onMessage(gui::kClick, *window->root->find(933));
    EXPECT_TRUE(logged.empty());
    std::ofstream(folder.path() / "default.cfg") << "---\nMousePickup = Left\nNOKEY = Jump\n---\n";
    window->onMessage(gui::kClick, *window->root->find(933));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("input config: default.cfg: ", 0), 0u) << logged[0];
    EXPECT_EQ(window->config.mousePickup, "Right");
    window->onMessage(gui::kClick, *window->root->find(973));
    EXPECT_EQ(window->config.mousePickup, "Middle");
}

TEST_F(InputConfigWindowTest, DrawsTheWindowAndSurvivesABadFile) {
    window->open(stock);
    window->draw(target.renderer, 640, 480);
    SDL_FlushRenderer(target.renderer);
    const auto* pixels = static_cast<const std::uint8_t*>(target.surface->pixels);
    const auto at = [&](int x, int y) {
        const auto* p = pixels + y * target.surface->pitch + x * 4;
        return p[0] + p[1] + p[2];
    };
    EXPECT_GT(at(20, 20), 0); // the root's background
    EXPECT_GT(at(320, 470) + at(320, 450), 0);
    window->close(false);

    std::ofstream(folder.path() / "window" / "InputCfg.wnd") << "WINDOW\nTYPE = NOSUCH\n";
    window->open(stock);
    EXPECT_FALSE(window->isOpen);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("input config: ", 0), 0u);
    window->handleEvent(key(SDL_SCANCODE_A), 640, 480);
    EXPECT_TRUE(window->windows.empty());
}

} // namespace
} // namespace qorsdl
