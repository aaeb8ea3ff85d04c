// Labels, the tooltip and its placement, sounds, the pointer and the player.
#include "modes/client/script_ui_impl.h"
#include "modes/client/tests/ui_test_support.h"

#include "client/headless_client.h"
#include "modes/mods/assets.h"
#include "modes/script/value_codec.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <memory>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::PreviewClient;

// A UI whose click hook runs `body` (so each call is its own hook call).
std::string onClick(const std::string& body) {
    return "return { click = function() " + body + " return true end }";
}

bool run(PreviewClient& c, const std::string& body, int api = 5) {
    if (!c.ui.running() && !c.load(onClick(""), api))
        return false;
    c.ui.impl().hasClick = true;
    lua_State* T = c.ui.impl().L();
    if (luaL_loadbuffer(T, body.data(), body.size(), "=test") != 0)
        return false;
    // Run the body as a hook would, so that natives' errors stop the UI.
    return c.ui.impl().callHook("test", 0, 0);
}

TEST(UiLabels, ChecksAndOptions) {
    struct Case {
        std::string call;
        int api;
        const char* error; // empty: it works
    };
    const Case cases[] = {
        {"qor.label(0, 'x')", 3, "an object's net code, 1-65535"},
        {"qor.label(65536, 'x')", 3, "an object's net code, 1-65535"},
        {"qor.label(2.5, 'x')", 3, "an object's net code, 1-65535"},
        {"qor.label(5, 'x', nil, { show = 'Near' })", 3, "show is \"always\", \"alt\" or \"near\""},
        {"qor.label(5, 'x', nil, { keep = 5 })", 3, ""},
        {"qor.label(5, 'x', nil, { keep = 5 })", 4, "keep is a boolean"},
        {"qor.label(5, 'x', nil, { click = 5 })", 5, "click is a boolean"},
        {"qor.label(5, 'x', nil, 5)", 3, "argument #4"},
        {"qor.clearLabel(0)", 3, "an object's net code, 1-65535"},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        const bool ran = run(c, k.call, k.api);
        if (*k.error == 0) {
            EXPECT_TRUE(ran) << k.call << ": " << c.ui.errorText();
        } else {
            EXPECT_FALSE(ran) << k.call;
            EXPECT_NE(c.ui.errorText().find(k.error), std::string::npos) << k.call << ": " << c.ui.errorText();
        }
    }
    PreviewClient c;
    ASSERT_TRUE(run(c, "qor.label(5, 'first', 'red', { show = 'near', near = -5, offset = 'x', keep = true })", 5));
    ASSERT_EQ(c.ui.labels().size(), 1u);
    EXPECT_EQ(c.ui.labels()[0].show, UiLabel::Near);
    EXPECT_EQ(c.ui.labels()[0].near, 0);
    EXPECT_EQ(c.ui.labels()[0].offset, 4);
    EXPECT_TRUE(c.ui.labels()[0].keep);
    ASSERT_TRUE(run(c, "qor.label(5, 'second', nil, { near = 5000, offset = 300 })"));
    ASSERT_EQ(c.ui.labels().size(), 1u);
    EXPECT_EQ(c.ui.labels()[0].text, "second");
    EXPECT_EQ(c.ui.labels()[0].show, UiLabel::Always);
    EXPECT_EQ(c.ui.labels()[0].near, 2000);
    EXPECT_EQ(c.ui.labels()[0].offset, 256);
    EXPECT_FALSE(c.ui.labels()[0].keep);
    // 70 bytes whose 64th and 65th bytes are one character: 63 are kept.
    ASSERT_TRUE(run(c, "qor.label(6, string.rep('a', 63) .. '\\195\\169' .. string.rep('b', 5))"));
    EXPECT_EQ(c.ui.labels()[1].text, std::string(63, 'a'));
    ASSERT_TRUE(run(c, "qor.clearLabel(5)"));
    EXPECT_EQ(c.ui.labels().size(), 1u);
}

TEST(UiLabels, AtMost128) {
    PreviewClient c;
    ASSERT_TRUE(run(c, "for i = 1, 128 do assert(qor.label(i, 'x')) end"));
    ASSERT_TRUE(run(c, "assert(qor.label(200, 'x') == false) assert(qor.label(7, 'y') == true)")) << c.ui.errorText();
    EXPECT_EQ(c.ui.labels().size(), 128u);
    ASSERT_TRUE(run(c, "qor.clearLabels()"));
    EXPECT_TRUE(c.ui.labels().empty());
}

TEST(UiTooltip, LinesAndPlace) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local lines = {}
        for i = 1, 20 do lines[i] = "line " .. i end
        lines[2] = { 5 }
        lines[3] = { "gold", "gold" }
        return {
            start = function() qor.window("w", {}) end,
            draw = function() qor.tooltip(lines) end,
            tick = function(now) if now == 99 then qor.tooltip({}) end end,
        })"));
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    ASSERT_EQ(c.ui.tooltipLines().size(), 16u);
    EXPECT_EQ(c.ui.tooltipLines()[1].text, "5");
    EXPECT_EQ(c.ui.tooltipLines()[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(c.ui.tooltipLines()[2].colour, 0xFF2AB4F0u);
    c.ui.frame(99);
    EXPECT_FALSE(c.ui.running());
    EXPECT_NE(c.ui.errorText().find("a tooltip only in ui.draw"), std::string::npos);

    PreviewClient bad;
    ASSERT_TRUE(
        bad.load("return { start = function() qor.window('w', {}) end, "
                 "draw = function() qor.tooltip({ true }) end }"));
    bad.ui.frame(1);
    EXPECT_NE(bad.ui.errorText().find("a tooltip's line is { text, colour? }"), std::string::npos);

    struct Place {
        float px, py, w, h, mh, mv;
        float x, y;
    };
    const Place places[] = {
        {630, 470, 100, 40, 0, 0, 526, 426},
        {10, 10, 100, 40, 0, 0, 22, 26},
        {10, 10, 700, 40, 0, 0, 0, 26},
        {600, 470, 100, 40, 80, 0, 612, 426},
        {std::nanf(""), 10, -5, 40, -1, 0, 12, 16},
    };
    for (const Place& p : places) {
        const UiBox box = placeTooltip(p.px, p.py, p.w, p.h, p.mh, p.mv);
        EXPECT_EQ(box.x, p.x) << p.px << "," << p.py << " " << p.w;
        EXPECT_EQ(box.y, p.y) << p.px << "," << p.py << " " << p.w;
    }
}

TEST(UiSounds, TheLatestModSoundAndGameSounds) {
    auto assets = std::make_shared<ModAssets>();
    ModAsset chime;
    chime.name = "chime";
    chime.kind = ModAsset::Sound;
    chime.rate = 22050;
    chime.channels = 1;
    chime.samples.assign(10, 0);
    assets->assets.push_back(chime);
    assets->finish();
    PreviewClient c;
    c.ui.setAssets(assets);
    ASSERT_TRUE(run(c,
                    "qor.sound('chime', 10) qor.sound('chime', 250) qor.gameSound('Clank', 40) "
                    "qor.sound('chime', -3)"));
    std::vector<UiSoundRequest> sounds = c.ui.takeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].game);
    EXPECT_EQ(sounds[0].name, "Clank");
    EXPECT_EQ(sounds[0].volume, 40);
    EXPECT_FALSE(sounds[1].game);
    EXPECT_EQ(sounds[1].index, 0);
    EXPECT_EQ(sounds[1].volume, 0);
    EXPECT_TRUE(c.ui.takeSounds().empty());
    ASSERT_TRUE(run(c, "for i = 1, 20 do qor.gameSound('Clank') end"));
    EXPECT_EQ(c.ui.takeSounds().size(), 16u);
    EXPECT_FALSE(run(c, "qor.gameSound('')"));
    EXPECT_NE(c.ui.errorText().find("a sound's name"), std::string::npos);
    PreviewClient none;
    EXPECT_FALSE(run(none, "qor.sound('chime')"));
    EXPECT_NE(none.ui.errorText().find("no such sound among the mod's assets"), std::string::npos);
}

TEST(UiPointerAndPlayer, MouseAndPlayer) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        return {
            start = function() qor.window("w", { x = 100, y = 50 }) end,
            click = function()
                local id, x, y = qor.mouse()
                local p = qor.player()
                qor.send({ id = id, x = x, y = y, class = p and p.class, name = p and p.name })
                return true
            end,
        })",
                       2));
    c.ui.setMouse(true, 130, 70);
    c.ui.setPlayerOverride(UiPlayerInfo{"Ann", 5, 3, 10, 20, 30, 40});
    ASSERT_TRUE(c.ui.click("w", 0, 0, 1));
    c.ui.setMouse(true, 5, 5);
    c.ui.setPlayerOverride(std::nullopt);
    ASSERT_TRUE(c.ui.click("w", 0, 0, 1));
    ASSERT_EQ(c.sent.size(), 3u);
    lua_State* L = luaL_newstate();
    ASSERT_TRUE(decodeValue(L, c.sent[1].payload.data(), c.sent[1].payload.size(), messageValueLimits));
    lua_getfield(L, -1, "id");
    EXPECT_STREQ(lua_tostring(L, -1), "w");
    lua_getfield(L, -2, "x");
    EXPECT_EQ(lua_tonumber(L, -1), 30);
    lua_getfield(L, -3, "y");
    EXPECT_EQ(lua_tonumber(L, -1), 20);
    lua_getfield(L, -4, "class");
    EXPECT_STREQ(lua_tostring(L, -1), "conjurer");
    lua_settop(L, 0);
    ASSERT_TRUE(decodeValue(L, c.sent[2].payload.data(), c.sent[2].payload.size(), messageValueLimits));
    lua_getfield(L, -1, "id");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getfield(L, -2, "name");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);

    // A network client that isn't in a game has no player facts.
    qor::testdata::TempFolder folder("qor-ui-player");
    qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
    ScriptUiClient ui(network, LuauVm::Limits{});
    std::vector<std::uint8_t> value;
    ui.setSink([&](std::span<const std::uint8_t> m) {
        if (m[1] == 17)
            value.assign(m.begin() + 4, m.end());
    });
    ASSERT_TRUE(ui.setUi("m", "M", 2, "return { start = function() qor.send(qor.player() == nil) end }"));
    EXPECT_EQ(value, std::vector<std::uint8_t>{2}); // true
}

} // namespace
