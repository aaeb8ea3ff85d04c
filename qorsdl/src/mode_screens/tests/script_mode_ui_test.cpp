#include "qorsdl/src/mode_screens/script_mode_ui.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"
#include "qorsdl/src/draw/font.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::modes::script::ScriptUiClient;

struct FakeLink : ModeScreenLink {
    std::int64_t frame = 1;
    bool audio = true;
    std::vector<std::string> named;
    std::vector<std::uint64_t> pcm; // sample counts
    bool overWindows = false;
    SDL_Keymod mods = SDL_KMOD_NONE;
    std::vector<LabelledThing> labelled;

    std::int64_t frameNumber() const override { return frame; }
    bool hasAudio() const override { return audio; }
    void playNamed(std::string_view name, std::int32_t) override { named.emplace_back(name); }
    void playPcm(std::shared_ptr<const void>, const std::int16_t*, std::uint64_t count, std::uint32_t, std::uint16_t,
                 std::int32_t) override {
        pcm.push_back(count);
    }
    bool windowsTakeMouse(bool, float, float) const override { return overWindows; }
    SDL_Keymod keyModifiers() const override { return mods; }
    std::vector<LabelledThing> labelledThings() const override { return labelled; }
    Font* shownFont = nullptr;
    Font* font() override { return shownFont; }
    ModeCamera camera() const override { return {320, 240, 1, 640, 480}; }
};

// A UI whose one framed panel at (100, 100), 200 x 100, writes what the
// input hooks saw into its text, which the tests read back.
constexpr std::string_view kRecorder = R"(
local ui = {}
local log = {}
local function note(s) table.insert(log, s) end
function ui.start() qor.window("p", { title = "P", x = 100, y = 100, w = 200, h = 100 }) end
function ui.draw(w) qor.text(table.concat(log, ";"), 0, 0) end
function ui.click(w, x, y, b) note("click " .. w .. " " .. b .. " " .. x .. "," .. y) end
function ui.mouseUp(w, x, y, b) note("up " .. w .. " " .. b) end
function ui.drag(w, phase, x, y, b) note("drag " .. phase .. " " .. x .. "," .. y) end
function ui.wheel(w, x, y, steps) note("wheel " .. steps) end
function ui.key(w, k) note("key " .. k) return true end
return ui
)";

struct Screen {
    FakeLink link;
    ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
    ScriptModeUi screen{link};
    std::uint64_t now = 1000;

    explicit Screen(int api = 5, std::string_view source = kRecorder) {
        EXPECT_TRUE(client.setUi("test", "Test", api, source)) << client.errorText();
        screen.bind(&client);
        frame();
    }
    // One frame at 640 x 480: scale 1, no offset, so pixels are UI units.
    void frame(float mx = 0, float my = 0) {
        ++link.frame;
        HudFrame f;
        f.width = 640;
        f.height = 480;
        f.mouseX = mx;
        f.mouseY = my;
        f.ticks = now += 16;
        screen.update(link);
        screen.drawHud(link, nullptr, f);
        screen.drawScreen(link, nullptr, f);
    }
    std::string log() {
        frame();
        const auto& w = client.windows();
        return w.empty() || w[0].draws.empty() ? std::string() : w[0].draws.back().text;
    }
    bool button(bool down, float x, float y, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return down ? screen.handleEvent(link, e, 640, 480, 1) : screen.mouseReleased(link, e);
    }
    void motion(float x, float y) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = y;
        screen.handleEvent(link, e, 640, 480, 1);
        frame(x, y);
    }
    bool wheel(float amount, float x = 150, float y = 150) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.y = amount;
        e.wheel.mouse_x = x;
        e.wheel.mouse_y = y;
        return screen.handleEvent(link, e, 640, 480, 1);
    }
    bool key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = k;
        return screen.handleEvent(link, e, 640, 480, 1);
    }
};

TEST(ScriptModeUiLayout, FitsTheVirtualScreen) {
    struct Case {
        int w, h;
        float scale, x, y;
    };
    const Case cases[] = {{1280, 720, 1.5f, 160, 0}, {100, 100, 0.25f, -30, -10}, {640, 480, 1, 0, 0}};
    for (const Case& c : cases) {
        const UiFit fit = fitVirtualScreen(c.w, c.h);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.w;
        EXPECT_FLOAT_EQ(fit.offsetX, c.x) << c.w;
        EXPECT_FLOAT_EQ(fit.offsetY, c.y) << c.w;
    }
}

TEST(ScriptModeUiLayout, LinesPicturesAndLabelBoxes) {
    EXPECT_TRUE(plainLine(1 * 1.4f, 100));
    EXPECT_FALSE(plainLine(1 * 1.5f, 100));
    EXPECT_TRUE(plainLine(4, 0.005f));

    qor::modes::script::DecalEntry picture;
    picture.pulsePeriod = 1000;
    picture.pulseAmount = 255;
    EXPECT_NEAR(pictureLook(picture, 250).alpha, 1.0f, 1e-4); // the sine's peak
    EXPECT_NEAR(pictureLook(picture, 750).alpha, 0.0f, 1e-4); // its trough
    picture.flags = 2;
    EXPECT_NEAR(pictureLook(picture, 250).size, 64 * 1.5f, 1e-3);
    EXPECT_NEAR(pictureLook(picture, 250).alpha, 1.0f, 1e-4);

    std::vector<LabelBox> boxes = {{100, 50, 40, 12, 7, 0}, {100, 50, 40, 12, 7, 1}, {300, 50, 40, 12, 8, 2}};
    spreadLabelBoxes(boxes);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FLOAT_EQ(boxes[1].y + boxes[1].h, boxes[0].y - 1); // above the first, 1 pixel apart
    EXPECT_FLOAT_EQ(boxes[2].y, 50);                          // the one apart stays
}

TEST(ScriptModeUiLayout, OnlyTheLastAssetSoundOfAFramePlays) {
    auto assets = std::make_shared<qor::modes::script::ModAssets>();
    for (const char* name : {"a", "b"}) {
        qor::modes::script::ModAsset sound;
        sound.name = name;
        sound.kind = qor::modes::script::ModAsset::Sound;
        sound.rate = 22050;
        sound.channels = 1;
        sound.samples.assign(name[0] == 'a' ? 10 : 20, 0);
        assets->assets.push_back(sound);
    }
    assets->finish();
    constexpr std::string_view kSounds = R"(
local ui = {}
local once = false
function ui.start() qor.window("p", {}) end
function ui.draw(w)
    if once then return end
    once = true
    qor.sound("a") qor.sound("b") qor.gameSound("One") qor.gameSound("Two")
end
return ui
)";
    FakeLink link;
    ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
    client.setAssets(assets);
    ASSERT_TRUE(client.setUi("test", "Test", 5, kSounds)) << client.errorText();
    ScriptModeUi screen{link};
    screen.bind(&client);
    HudFrame f;
    f.width = 640;
    f.height = 480;
    screen.drawHud(link, nullptr, f);
    EXPECT_EQ(link.named, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(link.pcm, (std::vector<std::uint64_t>{20}));
}

TEST(ScriptModeUiLayout, TexturesOnlyFromWholeImages) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    auto assets = std::make_shared<qor::modes::script::ModAssets>();
    qor::modes::script::ModAsset whole, short_, sound;
    whole.name = "whole";
    whole.kind = short_.kind = qor::modes::script::ModAsset::Image;
    whole.width = whole.height = short_.width = short_.height = 2;
    whole.pixels.assign(16, 255);
    short_.name = "short";
    short_.pixels.assign(15, 255);
    sound.name = "sound";
    sound.kind = qor::modes::script::ModAsset::Sound;
    assets->assets = {short_, sound, whole};
    assets->finish();
    {
        FakeLink link;
        ScriptUiClient client{qor::modes::script::LuauVm::Limits{}};
        client.setAssets(assets);
        ASSERT_TRUE(client.setUi("test", "Test", 5, "local ui = {} return ui"));
        ScriptModeUi screen{link};
        screen.bind(&client);
        HudFrame f;
        f.width = 640;
        f.height = 480;
        screen.drawHud(link, renderer, f);
        EXPECT_EQ(screen.texture(renderer, 0), nullptr); // 15 bytes for 2 x 2
        EXPECT_EQ(screen.texture(renderer, 1), nullptr); // a sound
        EXPECT_NE(screen.texture(renderer, 2), nullptr);
        EXPECT_EQ(screen.texture(renderer, 9), nullptr);
        EXPECT_EQ(screen.cachedTextures(), 4u);
        screen.bind(nullptr);
        EXPECT_EQ(screen.cachedTextures(), 0u);
        EXPECT_EQ(screen.client(), nullptr);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST(ScriptModeUiInput, ClickThenMouseUpWithoutDrag) {
    Screen s;
    EXPECT_TRUE(s.button(true, 110, 120));
    EXPECT_TRUE(s.button(false, 110, 120));
    EXPECT_EQ(s.log(), "click p 1 10,20;up p 1");
}

TEST(ScriptModeUiInput, DragsStartAtThreeUnits) {
    {
        Screen s;
        s.button(true, 150, 150);
        s.motion(152, 150);
        s.button(false, 152, 150);
        EXPECT_EQ(s.log(), "click p 1 50,50;up p 1");
    }
    {
        Screen s;
        s.button(true, 150, 150);
        s.motion(153, 150);
        s.button(false, 153, 150);
        EXPECT_EQ(s.log(), "click p 1 50,50;drag start 50,50;drag move 53,50;drag end 53,50;up p 1");
    }
}

TEST(ScriptModeUiInput, TheOtherButtonLeavesADragAlone) {
    Screen s;
    s.button(true, 150, 150);
    EXPECT_FALSE(s.button(false, 150, 150, SDL_BUTTON_RIGHT));
    ASSERT_TRUE(s.screen.drag().has_value());
    EXPECT_TRUE(s.button(false, 150, 150));
    EXPECT_FALSE(s.screen.drag().has_value());
}

TEST(ScriptModeUiInput, WheelFractionsAddUp) {
    Screen s;
    EXPECT_TRUE(s.wheel(0.4f));
    EXPECT_TRUE(s.wheel(0.4f));
    EXPECT_TRUE(s.wheel(0.4f));
    EXPECT_EQ(s.log(), "wheel 1");
    EXPECT_TRUE(s.wheel(0.6f));
    EXPECT_FALSE(s.wheel(0.6f, 10, 10)); // over no panel: the fraction goes
    EXPECT_TRUE(s.wheel(0.6f));
    EXPECT_EQ(s.log(), "wheel 1");
}

TEST(ScriptModeUiInput, ApiTwoRightClickKeepsNoDrag) {
    Screen s(2);
    EXPECT_TRUE(s.button(true, 150, 150, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(s.screen.drag().has_value());
    EXPECT_FALSE(s.button(false, 150, 150, SDL_BUTTON_RIGHT));
    EXPECT_EQ(s.log(), "click p 2 50,50");
}

TEST(ScriptModeUiInput, TitleBarsKeysAndTheGamesWindows) {
    Screen s;
    // The title bar is the panel's but calls nothing.
    EXPECT_TRUE(s.button(true, 150, 90));
    EXPECT_FALSE(s.screen.drag().has_value());
    // Keys go to the panel under the pointer kept at the last layout.
    s.frame(10, 10);
    EXPECT_FALSE(s.key(SDLK_SPACE));
    s.frame(150, 150);
    EXPECT_FALSE(s.key(SDLK_A));
    EXPECT_TRUE(s.key(SDLK_KP_ENTER));
    EXPECT_EQ(s.log(), "key enter");
    // The game's own windows over a panel take the pointer.
    s.link.overWindows = true;
    EXPECT_FALSE(s.button(true, 150, 150));
}

// Labels over things 1 to 3: clickable ones, the third shown with Alt only.
constexpr std::string_view kLabels = R"(
local ui = {}
function ui.start()
    qor.window("p", { title = "P", x = 100, y = 100, w = 200, h = 100 })
    qor.label(1, "under", "green", { click = true })
    qor.label(2, "clear", "green", { click = true })
    qor.label(3, "alt", "green", { click = true, show = "alt" })
end
return ui
)";

TEST(ScriptModeUiInput, LabelsUnderPanelsAndTheAltRule) {
    SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder("qor-label-test");
    auto font = Font::load(renderer, folder.path());
    {
        Screen s(5, kLabels);
        s.link.shownFont = font.get();
        // Camera centred on (320, 240) at zoom 1: world units are pixels.
        s.link.labelled = {{0, 150, 160, 160}, {1, 450, 300, 300}, {2, 450, 420, 420}};
        const auto boxesShown = [&](SDL_Keymod mods) {
            s.link.mods = mods;
            s.screen.drawOverlay(s.link, renderer);
            return s.screen.labelBoxes().size();
        };
        EXPECT_EQ(boxesShown(SDL_KMOD_NONE), 2u);
        EXPECT_EQ(boxesShown(SDL_KMOD_LALT), 3u);
        const auto centreOf = [&](std::uint16_t thing) {
            for (const LabelBox& b : s.screen.labelBoxes())
                if (b.thing == thing)
                    return std::array<float, 2>{b.x + b.w / 2, b.y + b.h / 2};
            ADD_FAILURE() << "no box of " << thing;
            return std::array<float, 2>{};
        };
        const auto under = centreOf(1), clear = centreOf(2);
        EXPECT_FALSE(s.screen.labelAt(under[0], under[1]).has_value()); // the panel is over it
        EXPECT_EQ(s.screen.labelAt(clear[0], clear[1]), std::optional<std::uint16_t>(2));
        EXPECT_TRUE(s.screen.hover(s.link, clear[0], clear[1]));
        s.link.overWindows = true;
        EXPECT_FALSE(s.screen.labelAt(clear[0], clear[1]).has_value());
        // Boxes two frames old are not clicked.
        s.link.overWindows = false;
        s.link.frame += 2;
        EXPECT_FALSE(s.screen.labelAt(clear[0], clear[1]).has_value());
    }
    font.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST(ScriptModeUiInput, UnboundScreenTakesNothing) {
    FakeLink link;
    ScriptModeUi screen{link};
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(screen.handleEvent(link, e, 640, 480, 1));
    EXPECT_FALSE(screen.mouseReleased(link, e));
    EXPECT_FALSE(screen.hover(link, 0, 0));
    screen.update(link);
}

} // namespace
} // namespace qorsdl
