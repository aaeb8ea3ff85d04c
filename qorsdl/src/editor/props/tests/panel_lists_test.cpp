// One object's list editors in headless frames: light keys, a creature's
// spells and enchantments, glyph spells and reward lists.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace qorsdl::props::testing {
namespace {

namespace xf = qor::map::xfer;

template <typename Record>
qor::mapedit::DocObject recordOf(const char* type, Record r, std::uint16_t version = 60) {
    qor::mapedit::DocObject o = object(type, 1);
    o.xfer = std::move(r);
    o.recordVersion = version;
    return o;
}

class PanelLists : public PanelTest {
protected:
    const xf::InvisibleLight& light(std::uint32_t id) const { return std::get<xf::InvisibleLight>(at(id).xfer); }
    // The centre of colour slot i, from where "Colour sequence" stands.
    ImVec2 colourSlot(std::size_t i) const {
        const ImVec2 title = where("Colour sequence");
        const ImGuiStyle& s = ImGui::GetStyle();
        const float side = ImGui::GetFrameHeight();
        return ImVec2(s.WindowPadding.x + static_cast<float>(i % 8) * (side + s.ItemSpacing.x) + side / 2,
                      title.y - 6 + ImGui::GetTextLineHeight() + s.ItemSpacing.y + side / 2 +
                          static_cast<float>(i / 8) * (side + s.ItemSpacing.y));
    }
    void rightClick(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame();
        io.AddMouseButtonEvent(1, true);
        frame();
        io.AddMouseButtonEvent(1, false);
        frame();
    }
};

TEST_F(PanelLists, SixteenColourKeysLeaveNoAddSlotAndARemovalShiftsTheRest) {
    xf::InvisibleLight l;
    for (std::uint8_t i = 0; i < 16; ++i)
        l.colorKeys[i] = {static_cast<std::uint8_t>(10 + i), 2, 3};
    const std::uint32_t id = add(recordOf("Lamp", l));
    selectIds({id});
    frame();
    ASSERT_TRUE(shows("Colour sequence")) << shownText;
    const std::uint64_t before = undoSteps();
    rightClick(colourSlot(3));
    ASSERT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Remove light colour key");
    EXPECT_EQ(light(id).colorKeys[3].red, 14);
    EXPECT_EQ(light(id).colorKeys[14].red, 25);
    EXPECT_EQ(light(id).colorKeys[15], (xf::Colour{0, 0, 0}));
    // Slot 15 is now the add slot: a right click there removes nothing.
    idle([this] { panel->draw(editor->selection); });
    rightClick(colourSlot(15));
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(PanelLists, AZeroKeyHidesTheKeysAfterItButKeepsThem) {
    xf::InvisibleLight l;
    l.intensityKeys = {5, 6, 0, 77, 88};
    const std::uint32_t id = add(recordOf("Lamp", l));
    selectIds({id});
    frame();
    frame();
    EXPECT_TRUE(shows("Intensity keys"));
    bool hidden = true;
    for (const DrawnText& run : glyphRuns)
        hidden = hidden && run.text.find("77") == std::string::npos && run.text.find("88") == std::string::npos;
    EXPECT_TRUE(hidden);
    EXPECT_EQ(light(id).intensityKeys[3], 77);
}

TEST_F(PanelLists, TheNowLineGivesTheReachAndTheCautionWhenNothingAnimates) {
    struct Case {
        float intensity;
        std::uint16_t anim;
        const char* line;
        bool caution;
    };
    for (const Case& k :
         {Case{0.5f, 0, "intensity 0.5, reach 0", false}, Case{31, 0, "intensity 31.0, reach 89", false},
          Case{40, 0x40, "intensity 40.0, reach 115", true}, Case{-40, 0x80, "reach 115 (anti-light)", true},
          Case{std::nanf(""), 0, "intensity -, reach -", false}}) {
        xf::InvisibleLight l;
        l.intensity = k.intensity;
        l.anim = k.anim;
        l.anti = k.intensity < 0 ? 1 : 0;
        l.omni = 0xFFFF;
        const std::uint32_t id = add(recordOf("Lamp", l));
        selectIds({id});
        frame();
        EXPECT_TRUE(shows(k.line)) << k.line << "\n" << shownText;
        EXPECT_EQ(shows("It won't turn or aim without a colour, intensity or cone key."), k.caution) << k.line;
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{id}}}});
    }
}

TEST_F(PanelLists, TheLightKeyStepStoresBlackAsNearBlack) {
    const std::uint32_t id = add(recordOf("Lamp", xf::InvisibleLight{}));
    selectIds({id});
    step("light-key:colour,1=0 0 0");
    EXPECT_EQ(light(id).colorKeys[1], (xf::Colour{1, 1, 1}));
}

TEST_F(PanelLists, CreatureSpellsAndEnchantmentsByKindAndVersion) {
    struct Case {
        const char* type;
        std::uint16_t version;
        bool fromType;
        bool warning;
        bool enchantments;
    };
    for (const Case& k : {Case{"Ogre", 61, false, false, false}, Case{"Ogre", 62, true, true, true},
                          Case{"Guard", 60, false, false, false}, Case{"Guard", 61, false, false, true}}) {
        qor::mapedit::DocObject o = object(k.type, 1);
        o.recordVersion = k.version;
        if (std::string(k.type) == "Ogre") {
            xf::Monster m;
            m.fromType[3] = k.fromType ? 1 : 0;
            o.xfer = m;
        } else {
            o.xfer = xf::Npc{};
        }
        const std::uint32_t id = add(o);
        selectIds({id});
        frame();
        EXPECT_TRUE(shows("Spells (0)")) << k.type << k.version;
        EXPECT_EQ(shows("\"Spells from its type\" is ticked"), k.warning) << k.type << k.version;
        EXPECT_EQ(shows("Enchantments (0)"), k.enchantments) << k.type << k.version;
        // Closed at first: its note is not drawn.
        EXPECT_FALSE(shows("Enchantments it starts with"));
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{id}}}});
    }
}

// The script panel's handler picker as far as the Properties panel asks:
// it records whether the objects differed and picks what the test says.
struct PickingScript : editor::EditorTool {
    std::string pick;
    bool sawMixed = false;
    int asked = 0;
    std::optional<bool> handlerField(MapEditor&, const char* label, std::string& function, bool mixed) override {
        if (std::string_view(label).substr(0, 5) != "Death")
            return false;
        ++asked;
        sawMixed = sawMixed || mixed;
        if (pick.empty())
            return false;
        function = std::exchange(pick, {});
        return true;
    }
};

// Six creatures, the first with a Death handler the others lack: the box
// shows no one's value, and picking the first one's sets it on all six in
// one step.
TEST_F(PanelLists, PickingAMixedHandlersFirstValueSetsItOnAll) {
    auto picker = std::make_unique<PickingScript>();
    PickingScript& script = *picker;
    editor->scriptPanel = std::move(picker);
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 6; ++i) {
        xf::Monster m;
        if (i == 0)
            m.handlers.onDeath.name = "BearDied";
        ids.push_back(add(recordOf("Ogre", m, 62)));
    }
    selectIds(ids);
    frame();
    ASSERT_GT(script.asked, 0) << shownText;
    EXPECT_TRUE(script.sawMixed);
    const std::uint64_t before = undoSteps();
    script.pick = "BearDied";
    frame();
    for (const std::uint32_t id : ids)
        EXPECT_EQ(std::get<xf::Monster>(at(id).xfer).handlers.onDeath.name, "BearDied") << id;
    EXPECT_EQ(undoSteps(), before + 1);
    // Now they agree: the box is no longer mixed, and picking the same
    // name again changes nothing.
    script.sawMixed = false;
    frame();
    EXPECT_FALSE(script.sawMixed);
    script.pick = "BearDied";
    frame();
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(PanelLists, ASpellListAtTheGamesCountOffersNoMore) {
    xf::Monster m;
    m.spells.assign(xf::maxMonsterSpells, {"SPELL_BLINK", 0x20000000});
    const std::uint32_t id = add(recordOf("Ogre", m, 62));
    selectIds({id});
    frame();
    EXPECT_TRUE(shows("Spells (137)"));
    EXPECT_FALSE(shows("add a spell (used for Attack)"));
    m.spells.pop_back();
    const std::uint32_t fewer = add(recordOf("Ogre", m, 62));
    selectIds({fewer});
    frame();
    EXPECT_TRUE(shows("add a spell (used for Attack)"));
}

TEST_F(PanelLists, TickingCounterOnANewSpellAddsItsBit) {
    xf::Monster m;
    m.spells.push_back({"SPELL_BLINK", 0x20000000});
    const std::uint32_t id = add(recordOf("Ogre", m, 62));
    selectIds({id});
    frame();
    frame();
    click(whereLast("Counter"));
    EXPECT_EQ(std::get<xf::Monster>(at(id).xfer).spells[0].flags, 0x28000000u);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Set spell use");
}

TEST_F(PanelLists, GlyphsOfFourFiveAndSixSpells) {
    struct Case {
        std::size_t count;
        bool error;
    };
    // The add picker is the one picker showing "(none)".
    std::vector<std::size_t> counts;
    for (const Case& k : {Case{4, false}, Case{5, false}, Case{6, true}}) {
        xf::Glyph g;
        g.spells.assign(k.count, "SPELL_BLINK");
        const std::uint32_t id = add(recordOf("Rune", g));
        selectIds({id});
        frame();
        EXPECT_TRUE(shows("Glyph spells (" + std::to_string(k.count) + ")"));
        EXPECT_EQ(shows("The game's glyph holds 5 spells: more run over its other data."), k.error) << k.count;
        std::size_t nones = 0;
        for (std::size_t at = shownText.find("(none)"); at != std::string::npos; at = shownText.find("(none)", at + 1))
            ++nones;
        counts.push_back(nones);
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{id}}}});
    }
    EXPECT_EQ(counts[0], counts[1] + 1);
    EXPECT_EQ(counts[1], counts[2]);
}

TEST_F(PanelLists, ARewardListTakesEachNameOnceAndLosesOneByItsButton) {
    xf::RewardMarker r;
    r.spells = {"SPELL_BLINK"};
    const std::uint32_t id = add(recordOf("Reward", r, 63));
    selectIds({id});
    const auto body = [this] { panel->draw(editor->selection); };
    const auto spells = [&] { return std::get<xf::RewardMarker>(at(id).xfer).spells; };
    // The spells' add picker is the first of the three; Enter takes the
    // name the filter spells.
    const auto pick = [&](const char* name) {
        panel->pickerRequest = "##add";
        panel->pickerRequestFilter = name;
        frame(body);
        frame(body);
        type("", body);
        idle(body);
    };
    frame(body);
    EXPECT_TRUE(shows("Books come from these when \"Use the map's lists\" ticks their kind.")) << shownText;
    const std::uint64_t before = undoSteps();
    pick("SPELL_BLINK");
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(spells(), (std::vector<std::string>{"SPELL_BLINK"}));
    pick("SPELL_FIREBALL");
    ASSERT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Add to Spells");
    EXPECT_EQ(spells(), (std::vector<std::string>{"SPELL_BLINK", "SPELL_FIREBALL"}));
    EXPECT_TRUE(std::get<xf::RewardMarker>(at(id).xfer).abilities.empty());
    // The last entry's remove button is the last button that reads x.
    click(editor::testing::whereDrawn(glyphRuns, "x", editor::testing::Pick::WholeRunThenLast), body);
    ASSERT_EQ(undoSteps(), before + 2);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Remove from Spells");
    EXPECT_EQ(spells(), (std::vector<std::string>{"SPELL_BLINK"}));
}

} // namespace
} // namespace qorsdl::props::testing

namespace qorsdl::props::testing {
namespace {

class PanelBuffs : public PanelTest {
protected:
    std::uint32_t ogre(std::uint16_t format, const char* name) {
        xf::Monster m;
        m.buffs.version = format;
        m.buffs.entries.push_back({name, 93, 8642, 4321});
        return add(recordOf("Ogre", m, 62));
    }
    const xf::Buff& buff(std::uint32_t id) const { return std::get<xf::Monster>(at(id).xfer).buffs.entries[0]; }
};

TEST_F(PanelBuffs, TheShieldsHealthShowsOnlyFromFormatTwo) {
    struct Case {
        std::uint16_t format;
        const char* name;
        bool health;
    };
    for (const Case& k :
         {Case{2, "ENCHANT_SHIELD", true}, Case{1, "ENCHANT_SHIELD", false}, Case{2, "ENCHANT_HASTED", false}}) {
        const std::uint32_t id = ogre(k.format, k.name);
        selectIds({id});
        panel->scrollRequest.clear();
        frame();
        click(where("Enchantments (1)"));
        frame();
        EXPECT_TRUE(shows("Enchantments it starts with")) << k.name;
        EXPECT_EQ(glyphColour("4321") != 0, k.health) << k.name << k.format;
        // Closed again for the next case.
        click(where("Enchantments (1)"));
        idle([this] { panel->draw(editor->selection); });
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{id}}}});
    }
}

TEST_F(PanelBuffs, ALevelIsClampedAndNegativeFramesGiveZero) {
    const std::uint32_t id = ogre(2, "ENCHANT_SHIELD");
    selectIds({id});
    frame();
    click(where("Enchantments (1)"));
    idle([this] { panel->draw(editor->selection); });
    retype("93", "300");
    EXPECT_EQ(buff(id).level, 255);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Set enchantment level");
    retype("8642", "-5");
    EXPECT_EQ(buff(id).frames, 0u);
    retype("4321", "-7");
    EXPECT_EQ(buff(id).shieldHealth, 0u);
}

} // namespace
} // namespace qorsdl::props::testing
