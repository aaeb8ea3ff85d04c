// The Mod Preview over a real editor: the screen's fit and drawing, the
// labels' places, what input reaches the UI at each UI API level, the test
// messages, the log, the textures of the mod's images and the preview's
// automation steps.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"
#include "testdata/thing_db_builder.h"

#include <algorithm>
#include <cmath>

namespace qorsdl::mods::testing {
namespace {

std::string manifest(int uiApi) {
    return R"j({"api": 1, "id": "pv", "name": "Preview", "server": "server/main.luau", "ui": "ui/main.luau", "uiApi": )j" +
           std::to_string(uiApi) + "}";
}

// Every input hook tells the log what it got.
const char* inputUi = R"(
local ui = {}
local function r(v) return math.floor(v) end
function ui.start() qor.window("main", { title = "Main", x = 100, y = 100, w = 200, h = 100 }) end
function ui.draw(w) qor.box(0, 0, 200, 100, { 0, 0, 0, 255 }) end
function ui.click(w, x, y, b) qor.send("click " .. w .. " " .. r(x) .. " " .. r(y) .. " " .. tostring(b)) return true end
function ui.key(w, k) qor.send("key " .. w .. " " .. k) return true end
function ui.wheel(w, x, y, n) qor.send("wheel " .. n) return true end
function ui.drag(w, phase, x, y, b) qor.send("drag " .. phase .. " " .. r(x) .. " " .. r(y)) return true end
function ui.mouseUp(w, x, y, b) qor.send("up " .. w) return true end
function ui.onMessage(v) qor.send("got " .. tostring(v.text)) end
return ui
)";

const char* samples = R"(return {
    { name = "hello", message = { text = "hi" } },
    { name = "broken" },
})";

class PreviewTest : public ModPanelTest {
protected:
    void open(int uiApi, const std::string& ui = inputUi, const std::string& tests = samples) {
        const auto folder =
            writeMod("pv", manifest(uiApi),
                     {{"server/main.luau", "return {}\n"}, {"ui/main.luau", ui}, {"ui/preview.luau", tests}});
        ASSERT_TRUE(panel->openMod(folder));
        panel->formShown = panel->filesShown = panel->codeShown = panel->referenceShown = false;
        ASSERT_TRUE(step("mod-preview"));
        ASSERT_TRUE(panel->previewShown);
        show(2);
    }

    // Frames of the Mod Preview alone at a size of its own.
    void show(int n = 1, ImVec2 size = ImVec2(1600, 1200)) {
        for (int i = 0; i < n; ++i)
            frame([&] {
                ImGui::SetWindowPos("Mod Preview", ImVec2(0, 0));
                ImGui::SetWindowSize("Mod Preview", size);
                panel->frame();
                panel->drawWindows();
            });
        locateScreen();
    }

    // The drawn vertices of one colour.
    static std::vector<ImVec2> vertices(ImU32 colour) {
        std::vector<ImVec2> out;
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour)
                    out.push_back(v.pos);
        return out;
    }
    static std::array<float, 4> bounds(const std::vector<ImVec2>& points) {
        std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const ImVec2& p : points)
            b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
        return b;
    }
    void locateScreen() {
        const std::vector<ImVec2> screen = vertices(0xff1a221c);
        if (screen.empty())
            return;
        const auto b = bounds(screen);
        origin = {b[0], b[1]};
        scale = (b[2] - b[0]) / 640;
    }
    // Dear ImGui keeps the mouse on whole pixels: half a unit in, at a scale
    // above 2, floors to the unit asked for.
    ImVec2 at(float x, float y) const { return ImVec2(origin[0] + (x + 0.5f) * scale, origin[1] + (y + 0.5f) * scale); }

    void mouseTo(float x, float y) {
        const ImVec2 p = at(x, y);
        ImGui::GetIO().AddMousePosEvent(p.x, p.y);
        // What the UI sends on one frame shows in the log on the next.
        show(2);
    }
    void button(int b, bool down) {
        ImGui::GetIO().AddMouseButtonEvent(b, down);
        show(2);
    }
    void clickAt(float x, float y, int b = 0) {
        mouseTo(x, y);
        button(b, true);
        button(b, false);
    }
    void tapKey(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        show();
        ImGui::GetIO().AddKeyEvent(key, false);
        show(2);
    }
    bool logged(const std::string& text) const {
        return std::any_of(panel->previewLog.begin(), panel->previewLog.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    std::string log() const {
        std::string out;
        for (const std::string& line : panel->previewLog)
            out += line + "\n";
        return out;
    }

    std::array<float, 2> origin{0, 0};
    float scale = 0;
};

TEST(PreviewScale, FitsTheScreenNeverBelowAQuarter) {
    struct Case {
        std::array<float, 2> available;
        float scale;
    } cases[] = {
        {{150, 110}, 0.25f}, {{1280, 960}, 2}, {{640, 480}, 1}, {{1280, 480}, 1}, {{0, 0}, 0.25f}, {{-5, 100}, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ModPanel::previewScale(c.available), c.scale) << c.available[0] << " x " << c.available[1];
}

TEST_F(PreviewTest, TheScreenIsCentredInItsRegionAtEveryScale) {
    open(1);
    EXPECT_TRUE(logged("ready")) << log();
    // A roomy window: the screen fills the region's smaller side, centred.
    EXPECT_GT(scale, 2.0f);
    const ImGuiWindow* region = nullptr;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("##previewscreen") != std::string_view::npos)
            region = w;
    ASSERT_NE(region, nullptr);
    const ImRect inner = region->InnerRect;
    EXPECT_NEAR(origin[0] + 320 * scale, (inner.Min.x + inner.Max.x) / 2, 1);
    EXPECT_NEAR(origin[1] + 240 * scale, (inner.Min.y + inner.Max.y) / 2, 1);
    EXPECT_FLOAT_EQ(scale, ModPanel::previewScale({inner.GetWidth(), inner.GetHeight()}));
    // A tiny one: a quarter scale, 160 x 120, bigger than the region.
    show(2, ImVec2(300, 100));
    EXPECT_FLOAT_EQ(scale, 0.25f);
    const auto b = bounds(vertices(0xff1a221c));
    EXPECT_FLOAT_EQ(b[2] - b[0], 160);
    EXPECT_FLOAT_EQ(b[3] - b[1], 120);
    EXPECT_LT(region->InnerRect.GetWidth(), 160);
    // The screen's outline goes round the same rectangle.
    const auto outline = bounds(vertices(0xff505a5a));
    EXPECT_NEAR(outline[0], b[0], 1.5);
    EXPECT_NEAR(outline[2], b[2], 1.5);
}

TEST_F(PreviewTest, AtScaleTwoALabelsTextIsDrawnAtSizeTwenty) {
    open(5, R"(
local ui = {}
function ui.start() qor.label(7, "Seven") end
return ui
)");
    ASSERT_EQ(panel->preview.labels().size(), 1u);
    ImDrawList list(ImGui::GetDrawListSharedData());
    frame([&] {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        panel->drawPreviewScreen(&list, {0, 0}, 2, false, {0, 0});
    });
    const ImVec2 text = ImGui::GetFont()->CalcTextSizeA(20, FLT_MAX, 0, "Seven");
    std::vector<ImVec2> box;
    for (const ImDrawVert& v : list.VtxBuffer)
        if (v.col == 0xa0000000)
            box.push_back(v.pos);
    const auto b = bounds(box);
    EXPECT_FLOAT_EQ(b[3] - b[1], text.y + 2);
    EXPECT_FLOAT_EQ(b[2] - b[0], text.x + 6);
    // Centred over the first anchor, (60, 330) at scale 2, lifted by its rise.
    EXPECT_FLOAT_EQ((b[0] + b[2]) / 2, 120);
    EXPECT_FLOAT_EQ(b[3], 660 - 4 * 2);
}

TEST_F(PreviewTest, LabelsGoSixARowSixRowsThenTheirPlacesRepeat) {
    open(5, R"(
local ui = {}
function ui.start() for i = 1, 37 do qor.label(i, "L" .. i) end end
return ui
)");
    ASSERT_EQ(panel->preview.labels().size(), 37u);
    const std::vector<ImVec2> dots = vertices(0xffc8c8c8);
    const auto dotNear = [&](float x, float y) {
        const ImVec2 p = at(x, y);
        return std::count_if(dots.begin(), dots.end(),
                             [&](const ImVec2& d) { return std::hypot(d.x - p.x, d.y - p.y) <= 2 * scale + 0.5f; });
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(dotNear(60.0f + 100.0f * i, 330), 0) << i;
    EXPECT_GT(dotNear(60, 354), 0);
    // Label 36 lies on label 0: twice the dots there, as at no other place.
    EXPECT_EQ(dotNear(60, 330), 2 * dotNear(160, 330));
    EXPECT_EQ(dotNear(60, 330 + 24 * 6), 0);
}

TEST_F(PreviewTest, InputReachesTheUiByItsApiLevel) {
    struct Case {
        int api;
        bool right, keys, wheel, drags;
    } cases[] = {{1, false, false, false, false}, {2, true, true, false, false}, {3, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        panel->closeMod();
        open(c.api);
        clickAt(150, 120);
        EXPECT_TRUE(logged("click main 50 20")) << log();
        clickAt(150, 120, 1);
        EXPECT_EQ(logged("click main 50 20 2") || logged("click main 50 20 right"), c.right) << log();
        tapKey(ImGuiKey_5);
        EXPECT_EQ(logged("key main 5"), c.keys) << log();
        ImGui::GetIO().AddMouseWheelEvent(0, 1);
        show(2);
        EXPECT_EQ(logged("wheel 1"), c.wheel) << log();
        mouseTo(150, 120);
        button(0, true);
        mouseTo(160, 120);
        button(0, false);
        EXPECT_EQ(logged("drag start"), c.drags) << log();
        EXPECT_EQ(logged("up main"), c.drags) << log();
    }
}

TEST_F(PreviewTest, ADragStartsThreeUnitsOutAndAStillPressOnlyReleases) {
    open(3);
    mouseTo(150, 120);
    button(0, true);
    mouseTo(152, 120);
    EXPECT_FALSE(logged("drag")) << log();
    mouseTo(154, 120);
    EXPECT_TRUE(logged("drag start 50 20")) << log();
    EXPECT_TRUE(logged("drag move 54 20")) << log();
    button(0, false);
    EXPECT_TRUE(logged("drag end 54 20")) << log();
    EXPECT_TRUE(logged("up main")) << log();
    EXPECT_FALSE(panel->press.active);

    panel->reloadPreview();
    show();
    clickAt(150, 120);
    EXPECT_TRUE(logged("up main")) << log();
    EXPECT_FALSE(logged("drag")) << log();
}

TEST_F(PreviewTest, WheelFractionsAddUpAndBadTurnsAreIgnored) {
    open(3);
    mouseTo(150, 120);
    ImGui::GetIO().AddMouseWheelEvent(0, 0.4f);
    show(2);
    EXPECT_FALSE(logged("wheel")) << log();
    ImGui::GetIO().AddMouseWheelEvent(0, 0.7f);
    show(2);
    EXPECT_TRUE(logged("wheel 1")) << log();
    EXPECT_NEAR(panel->wheelRest, 0.1f, 1e-5f);
    // Turns no mouse gives: nothing reaches the UI and the rest stays a fraction.
    for (const float turned : {NAN, INFINITY, -1e30f}) {
        frame([&] {
            ImGui::GetIO().MouseWheel = turned;
            panel->previewPointer(true, 0, {150, 120});
        });
        EXPECT_TRUE(std::isfinite(panel->wheelRest));
        EXPECT_LT(std::abs(panel->wheelRest), 1.0f);
    }
    // Off every element, the rest is dropped.
    frame([&] {
        ImGui::GetIO().MouseWheel = 0.5f;
        panel->previewPointer(true, 0, {10, 10});
    });
    EXPECT_EQ(panel->wheelRest, 0.0f);
}

TEST_F(PreviewTest, KeysWaitWhileATextFieldIsActive) {
    open(2);
    mouseTo(150, 120);
    char text[16] = {};
    // An editor text field takes the keyboard while it is active.
    const auto withField = [&](bool focus) {
        frame([&] {
            ImGui::SetWindowPos("Mod Preview", ImVec2(0, 0));
            ImGui::SetWindowSize("Mod Preview", ImVec2(1600, 1100));
            panel->frame();
            panel->drawWindows();
            ImGui::SetNextWindowPos(ImVec2(1400, 1120));
            ImGui::Begin("field");
            if (focus)
                ImGui::SetKeyboardFocusHere();
            ImGui::InputText("##t", text, sizeof text);
            ImGui::End();
        });
    };
    withField(true);
    withField(false);
    withField(false);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    for (const ImGuiKey key : {ImGuiKey_7, ImGuiKey_UpArrow}) {
        ImGui::GetIO().AddKeyEvent(key, true);
        withField(false);
        ImGui::GetIO().AddKeyEvent(key, false);
        withField(false);
    }
    EXPECT_FALSE(logged("key")) << log();
}

TEST_F(PreviewTest, AMessageWithoutBytesIsADisabledButtonWithItsNote) {
    open(1);
    ASSERT_EQ(panel->preview.tests.size(), 2u);
    EXPECT_TRUE(panel->preview.tests[1].bytes.empty());
    show(2);
    const ImVec2 broken = where("broken");
    ImGui::GetIO().AddMousePosEvent(broken.x, broken.y);
    show(60);
    EXPECT_TRUE(shows("neither a message nor a view")) << shownText;
    button(0, true);
    button(0, false);
    EXPECT_FALSE(logged("sent broken")) << log();
    // The other one goes through: its name in the log, and what the UI made of it.
    const ImVec2 hello = where("hello");
    ImGui::GetIO().AddMousePosEvent(hello.x, hello.y);
    show();
    button(0, true);
    button(0, false);
    show();
    EXPECT_TRUE(logged("sent hello")) << log();
    EXPECT_TRUE(logged("got hi")) << log();
}

TEST_F(PreviewTest, TheLogKeepsTheNewestTwoHundredLines) {
    open(1, "local ui = {} return ui");
    for (int i = 0; i < 250; ++i)
        step("mod-preview-send:hello");
    ASSERT_EQ(panel->previewLog.size(), 200u);
    EXPECT_EQ(panel->previewLog.back(), "sent hello");
    show();
    EXPECT_EQ(panel->previewLog.size(), 200u);
}

TEST_F(PreviewTest, MissingScriptsAndAssetsSayWhy) {
    writeMod("none", R"j({"api": 1, "id": "none", "name": "None", "server": "server/main.luau"})j",
             {{"server/main.luau", "return {}\n"}});
    ASSERT_TRUE(panel->openMod(mods / "none"));
    // Without a UI script the command stays off; the window says why.
    EXPECT_FALSE(editor->registry.enabled("mod.preview"));
    panel->reloadPreview();
    ASSERT_FALSE(panel->previewLog.empty());
    EXPECT_EQ(panel->previewLog.front(), "The mod has no UI script (mode.json's \"ui\").");

    writeMod("gone", manifest(1), {{"server/main.luau", "return {}\n"}});
    mods.write("gone/assets/bad.png", "not a png");
    ASSERT_TRUE(panel->openMod(mods / "gone"));
    panel->reloadPreview();
    ASSERT_GE(panel->previewLog.size(), 2u) << log();
    EXPECT_EQ(panel->previewLog[0].rfind("assets: ", 0), 0u) << log();
    EXPECT_EQ(panel->previewLog[1], "ui/main.luau can't be read.");
}

TEST_F(PreviewTest, AnUnsavedUiTabIsWhatThePreviewRuns) {
    open(1);
    ASSERT_EQ(panel->tabs.size(), 2u);
    panel->tabs[1]->editor.setText("local ui = {} function ui.start() qor.send(\"edited\") end return ui");
    panel->reloadPreview();
    show();
    EXPECT_TRUE(logged("edited")) << log();
}

TEST_F(PreviewTest, AUiThatNeverYieldsStopsWithItsError) {
    open(1, "local ui = {} function ui.start() while true do end end return ui");
    show(2);
    EXPECT_FALSE(panel->preview.running());
    EXPECT_FALSE(panel->preview.errorText().empty());
    EXPECT_TRUE(shows("The UI stopped:")) << shownText;
}

// The mod's images on a software renderer.
TEST_F(PreviewTest, ImagesAreUploadedOnceOnlyWhenTheirBytesFitTheirSize) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    editor->context.renderer = renderer;
    open(2, "local ui = {} return ui");
    auto assets = std::make_shared<qor::modes::script::ModAssets>();
    const auto image = [](std::string name, int w, int h, std::size_t bytes) {
        qor::modes::script::ModAsset a;
        a.name = std::move(name);
        a.kind = qor::modes::script::ModAsset::Image;
        a.width = w;
        a.height = h;
        a.pixels.assign(bytes, 200);
        return a;
    };
    assets->assets.push_back(image("a.png", 2, 2, 16));
    assets->assets.push_back(image("b.png", 2, 2, 15));
    assets->assets.push_back(image("c.png", 1, 1, 4));
    assets->assets.push_back(image("huge.png", 5000, 1, 20000));
    qor::modes::script::ModAsset sound;
    sound.name = "s.wav";
    sound.kind = qor::modes::script::ModAsset::Sound;
    assets->assets.push_back(sound);
    assets->finish();
    panel->preview.load("pv", "Preview", R"(
local ui = {}
function ui.start() qor.window("w", { x = 0, y = 0, w = 100, h = 100, frame = false }) end
function ui.draw(w)
    for i, name in ipairs({ "a.png", "b.png", "c.png", "huge.png", "a.png" }) do qor.image(name, i * 10, 0, 8, 8) end
end
return ui
)",
                        std::nullopt, 2, assets);
    show(3);
    ASSERT_TRUE(panel->preview.running()) << panel->preview.errorText();
    ASSERT_EQ(panel->previewTextures.size(), 4u);
    EXPECT_NE(panel->previewTextures[0], nullptr);
    EXPECT_EQ(panel->previewTextures[1], nullptr);
    EXPECT_NE(panel->previewTextures[2], nullptr);
    EXPECT_EQ(panel->previewTextures[3], nullptr);
    float w = 0, h = 0;
    SDL_GetTextureSize(panel->previewTextures[0], &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(std::count(panel->previewLog.begin(), panel->previewLog.end(), "assets: huge.png is too big to show"), 1)
        << log();
    // Another asset set: the textures go with the old one.
    panel->reloadPreview();
    show();
    EXPECT_TRUE(panel->previewTextures.empty());
    panel->dropPreviewTextures();
    editor->context.renderer = nullptr;
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST_F(PreviewTest, SpellAndAbilityIconsComeThroughTheEditorsTextureCacheOnce) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    qor::testdata::ThingDbBuilder things;
    things.addSpell(1).icon.index = 10;
    things.addSpell(2).icon.index = 11;
    things.addAbility("ABILITY_WARCRY").icons[0].index = 12;
    // The editor's renderer and thing database, as the program hands them.
    editor::EditorContext c;
    c.mapsFolder = maps.path();
    c.userFolder = user.path();
    c.renderer = renderer;
    c.things = &things.db;
    c.modPanel = [this](MapEditor& e) { return std::make_unique<ModPanel>(e, mods.path()); };
    auto own = std::make_unique<MapEditor>(std::move(c));
    auto& p = static_cast<ModPanel&>(*own->modPanel);
    float w = 0, h = 0;
    EXPECT_EQ(p.spellIconTexture(1, w, h), nullptr); // no image source
    std::map<std::int32_t, int> decoded;
    p.iconPixels = [&](const qor::things::ImageRef& ref) -> std::optional<editor::ThumbPixels> {
        ++decoded[ref.index];
        if (ref.index == 11)
            return editor::ThumbPixels{std::vector<std::uint8_t>(7, 255), 3, 2}; // short of 3 x 2 x 4
        return editor::ThumbPixels{std::vector<std::uint8_t>(24, 255), 3, 2};
    };
    SDL_Texture* spell = p.spellIconTexture(1, w, h);
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(p.spellIconTexture(1, w, h), spell);
    EXPECT_EQ(p.spellIconTexture(2, w, h), nullptr);
    EXPECT_EQ(p.spellIconTexture(2, w, h), nullptr);
    EXPECT_NE(p.spellIconTexture(0x10001, w, h), nullptr);
    for (const std::int32_t none : {0, -5, 0x10000, 0x10002, 99})
        EXPECT_EQ(p.spellIconTexture(none, w, h), nullptr) << none;
    EXPECT_EQ(decoded, (std::map<std::int32_t, int>{{10, 1}, {11, 1}, {12, 1}}));
    EXPECT_TRUE(own->textureCache.contains("spellicon65537"));
    own.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST_F(PreviewTest, HostileDrawNumbersNeverReachDearImGuiUnclamped) {
    open(3, R"(
local ui = {}
function ui.start() qor.window("w", { x = 0, y = 0, w = 640, h = 480 }) end
function ui.draw(w)
    qor.box(0 / 0, 5, 10, 10, "red")
    qor.box(1e30, -1e30, 1e30, 1e30, "red")
    qor.line(0, 0, 1 / 0, 5, "red", 1e9)
    qor.text("big", 0 / 0, 5, "gold", 1e9)
    qor.spellIcon(123456, 0, 0, 0, 0)
end
return ui
)");
    show(2);
    for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
        for (const ImDrawVert& v : list->VtxBuffer) {
            ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
            ASSERT_LT(std::abs(v.pos.x), 1e6f);
            ASSERT_LT(std::abs(v.pos.y), 1e6f);
        }
}

TEST_F(PreviewTest, TheStepsOfThePreviewAndTheReference) {
    EXPECT_TRUE(step("mod-save"));
    EXPECT_EQ(editor->statusText, "No mod is open for mod-save");
    EXPECT_TRUE(step("mod-preview"));
    EXPECT_EQ(editor->statusText, "No mod is open for mod-preview");
    EXPECT_FALSE(step("modx"));
    open(1);
    EXPECT_TRUE(step("mod-x"));
    EXPECT_EQ(editor->statusText, "No mod step mod-x");
    EXPECT_TRUE(step("mod-preview-send:nope"));
    EXPECT_EQ(editor->statusText, "No test message nope");
    EXPECT_TRUE(step("mod-preview-send:HELLO"));
    EXPECT_EQ(panel->previewLog.back(), "sent hello");
    // One without a message is found but never sent.
    EXPECT_TRUE(step("mod-preview-send:Broken"));
    EXPECT_EQ(panel->previewLog.back(), "sent hello");
    show(2);
    EXPECT_TRUE(logged("got hi")) << log();

    EXPECT_TRUE(step("mod-preview-click:main,150,120"));
    show(2);
    EXPECT_TRUE(logged("click main 50 20")) << log();
    for (const char* bad : {"main,nan,5", "main,-1,5", "main,641,5", "main,5,481", "main,inf,5", "main,1e30,5"}) {
        editor->statusText.clear();
        EXPECT_TRUE(step(std::string("mod-preview-click:") + bad));
        const std::string point = std::string(bad).substr(5);
        EXPECT_EQ(editor->statusText, "No point " + point + " on the preview screen") << bad;
    }
    // Not the pattern: nothing at all.
    editor->statusText.clear();
    panel->previewLog.clear();
    EXPECT_TRUE(step("mod-preview-click:main"));
    EXPECT_TRUE(step("mod-preview-click:,5,5"));
    EXPECT_EQ(editor->statusText, "");
    EXPECT_TRUE(panel->previewLog.empty());

    panel->referenceShown = false;
    EXPECT_TRUE(step("mod-reference:" + std::string(100, 'q')));
    EXPECT_TRUE(panel->referenceShown);
    EXPECT_EQ(std::string(panel->referenceSearch.data()), std::string(63, 'q'));
    step("mod-reference-ui");
    EXPECT_EQ(panel->referenceSide, 1);
    step("mod-reference-server");
    EXPECT_EQ(panel->referenceSide, 0);
    step("mod-name:Renamed");
    EXPECT_EQ(panel->description.name, "Renamed");
    EXPECT_TRUE(panel->formShown);
}

TEST_F(PreviewTest, OpeningOrClosingAModUnloadsThePreview) {
    open(1);
    EXPECT_TRUE(panel->previewLoaded);
    panel->closeMod();
    EXPECT_FALSE(panel->previewLoaded);
    open(1);
    // A collapsed window neither draws nor runs the UI.
    const std::size_t before = panel->previewLog.size();
    frame([&] {
        ImGui::SetNextWindowCollapsed(true);
        panel->drawWindows();
    });
    step("mod-preview-send:hello");
    frame([&] { panel->drawWindows(); });
    EXPECT_EQ(panel->previewLog.size(), before + 1) << log();
}

} // namespace
} // namespace qorsdl::mods::testing
