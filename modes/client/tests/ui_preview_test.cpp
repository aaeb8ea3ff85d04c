// The mod editor's UI preview: its tests from ui/preview.luau, the log of
// what the UI sends, and the printer of script values.
#include "modes/client/ui_preview.h"
#include "modes/client/value_printer.h"

#include "modes/mods/assets.h"
#include "modes/script/luau_vm.h"
#include "modes/script/value_codec.h"
#include "testdata/mods/sample_mods.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace qor::modes::script;

constexpr std::string_view kUi = R"(
local ui = {}
function ui.start() qor.window("w", {}) end
function ui.onMessage(v) qor.send(v) qor.answer(3) qor.gameSound("Clank", 40) end
function ui.onView(v) qor.sound("chime") end
return ui
)";

std::shared_ptr<const ModAssets> chime() {
    auto assets = std::make_shared<ModAssets>();
    ModAsset sound;
    sound.name = "chime";
    sound.kind = ModAsset::Sound;
    sound.rate = 8000;
    sound.channels = 1;
    sound.samples.assign(4, 0);
    assets->assets.push_back(sound);
    assets->finish();
    return assets;
}

TEST(UiPreview, TestsAndTheLog) {
    UiPreview preview;
    EXPECT_FALSE(preview.running());
    EXPECT_TRUE(preview.windows().empty());
    EXPECT_FALSE(preview.sendTest(0));
    preview.load("m", "Mode", kUi, std::string_view(R"(return {
        { name = "hi", message = { a = 1 } },
        { name = "look", view = { kind = "say", text = "hello" } },
    })"),
                 5, chime());
    ASSERT_TRUE(preview.running()) << preview.errorText();
    ASSERT_EQ(preview.tests.size(), 2u);
    EXPECT_EQ(preview.tests[0].name, "hi");
    EXPECT_EQ(preview.tests[0].bytes.size(), 16u);
    EXPECT_TRUE(preview.tests[1].isView);
    EXPECT_TRUE(preview.sendTest(0));
    EXPECT_TRUE(preview.sendTest(1));
    EXPECT_FALSE(preview.sendTest(2));
    preview.frame(1);
    EXPECT_EQ(preview.takeLog(), (std::vector<std::string>{"ready (it draws views)", "send { a = 1 }", "answer 3",
                                                           "game sound Clank at 40", "sound chime"}));
    EXPECT_TRUE(preview.takeLog().empty());
    EXPECT_EQ(preview.windows().size(), 1u);
}

TEST(UiPreview, TestErrors) {
    UiPreview preview;
    preview.load("m", "Mode", kUi, std::string_view(R"(return {
        { name = "v", view = "words" },
        { name = 5 },
        7,
        { name = string.rep("n", 100), message = { f = print } },
        { view = { f = print } },
    })"),
                 5, nullptr);
    ASSERT_EQ(preview.tests.size(), 5u);
    EXPECT_EQ(preview.tests[0].error, "a view is a table ({ kind = \"say\", text = ... })");
    EXPECT_EQ(preview.tests[1].name, "5");
    EXPECT_EQ(preview.tests[1].error, "it has neither a message nor a view");
    EXPECT_EQ(preview.tests[2].name, "#3");
    EXPECT_EQ(preview.tests[2].error, "not a table");
    EXPECT_EQ(preview.tests[3].name, std::string(64, 'n'));
    EXPECT_FALSE(preview.tests[3].error.empty());
    EXPECT_TRUE(preview.tests[3].bytes.empty());
    EXPECT_EQ(preview.tests[4].name, "#5");
    EXPECT_NE(preview.tests[4].error.find(" (a server sends such a view as text)"), std::string::npos);
    EXPECT_FALSE(preview.sendTest(0));

    preview.load("m", "Mode", kUi, std::string_view("return 5"), 5, nullptr);
    EXPECT_EQ(preview.testsError,
              "preview.luau must return a list of { name = ..., message = ... } or { name = ..., view = ... }");
    preview.load("m", "Mode", kUi, std::string_view("error('no')"), 5, nullptr);
    EXPECT_NE(preview.testsError.find("no"), std::string::npos);
    EXPECT_TRUE(preview.tests.empty());
    preview.load("m", "Mode", kUi, std::string_view("while true do end"), 5, nullptr);
    EXPECT_FALSE(preview.testsError.empty());
    preview.load("m", "Mode", kUi,
                 std::string_view("local t = {} for i = 1, 70 do t[i] = { message = i } end return t"), 5, nullptr);
    EXPECT_EQ(preview.tests.size(), 64u);
}

TEST(UiPreview, TheLogKeeps64Lines) {
    UiPreview preview;
    preview.load("m", "Mode", "return { start = function() for i = 1, 70 do qor.send(i) end end }", std::nullopt, 1,
                 nullptr);
    const std::vector<std::string> log = preview.takeLog();
    ASSERT_EQ(log.size(), 64u);
    EXPECT_EQ(log[0], "send 1");
    EXPECT_EQ(log[63], "send 64");
}

TEST(UiPreview, FailuresAreLogged) {
    UiPreview preview;
    preview.load("m", "Mode", "return { start = function() error('boom', 0) end }", std::nullopt, 1, nullptr);
    EXPECT_FALSE(preview.running());
    EXPECT_EQ(preview.takeLog(), std::vector<std::string>{"failed: ui.start: boom"});
}

std::string printed(const char* expression) {
    LuauVm vm(LuauVm::Limits{});
    std::string error;
    EXPECT_TRUE(vm.load("t", std::string("return ") + expression, 1, error)) << error;
    std::string text;
    describeValue(vm.thread(), -1, text, 0);
    return text;
}

TEST(ValuePrinter, Examples) {
    EXPECT_EQ(printed("1/3"), "0.33333333333333");
    EXPECT_EQ(printed("2^53"), "9.007199254741e+15");
    EXPECT_EQ(printed("string.rep('x', 100)"), "\"" + std::string(80, 'x') + "...\"");
    EXPECT_EQ(printed("{ [string.rep('k', 100)] = 1 }"), "{ " + std::string(80, 'k') + "... = 1 }");
    EXPECT_EQ(printed("{ {}, 2 }"), "{ [1] = { }, [2] = 2 }");
    EXPECT_EQ(printed("{ { { { { 1 } } } } }"), "{ [1] = { [1] = { [1] = { [1] = {...} } } } }");
    EXPECT_EQ(printed("print"), "function");
    EXPECT_EQ(printed("nil"), "nil");
    const std::string wide = printed("(function() local t = {} for i = 1, 200 do t[i] = i end return t end)()");
    EXPECT_LT(wide.size(), 340u);
    EXPECT_EQ(describeBytes(std::vector<std::uint8_t>{9, 9}), "(not a value)");
    EXPECT_EQ(describeBytes(std::vector<std::uint8_t>{2}), "true");
}

} // namespace

namespace {

// The uisample mod of the fixture folder, as the editor previews it.
TEST(UiPreview, TheUiSample) {
    qor::testdata::TempFolder folder("qor-ui-preview");
    qor::testdata::writeSampleMods(folder.path());
    const std::filesystem::path mod = folder.path() / "uisample";
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const ModAssetsResult assets = loadModAssets(mod / "assets");
    ASSERT_TRUE(assets.error.empty()) << assets.error;
    const std::string ui = read(mod / "ui" / "main.luau");
    const std::string tests = read(mod / "ui" / "preview.luau");
    UiPreview preview;
    preview.load("uisample", "UI sample", ui, std::string_view(tests), 3, assets.assets);
    ASSERT_TRUE(preview.running()) << preview.errorText();
    ASSERT_EQ(preview.tests.size(), 2u);
    EXPECT_EQ(preview.tests[0].name, "hello");
    EXPECT_EQ(preview.tests[1].name, "welcome");
    EXPECT_TRUE(preview.tests[1].isView);
    preview.frame(1);
    EXPECT_TRUE(preview.sendTest(0));
    preview.frame(2);
    ASSERT_EQ(preview.windows().size(), 1u);
    EXPECT_EQ(preview.windows()[0].draws.at(3).text, "hello from the preview");
    EXPECT_EQ(preview.takeLog(), (std::vector<std::string>{"ready", "send { a = 1 }", "sound sounds/chime"}));
}

} // namespace
