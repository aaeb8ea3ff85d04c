// The panel's automation steps, its commands and the selection-wide apply,
// on a real editor: what each step changes, as how many undo steps, and
// what it reports when it changes nothing.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qorsdl/src/editor/props/step_values.h"

#include <cmath>
#include <limits>

namespace qorsdl::props::testing {
namespace {

namespace xf = qor::map::xfer;
using qor::mapedit::FieldKind;
using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

SharedField fieldOf(FieldKind kind, FieldValue value = {}) {
    SharedField f;
    f.field.kind = kind;
    f.value = std::move(value);
    return f;
}

TEST(StepValues, ValuesAreReadByTheFieldsKind) {
    FieldValue common;
    common.i = 0x21;
    common.f = 7;
    common.g = 8;
    common.rgb = {9, 9, 9};
    common.s = "old";
    struct Case {
        FieldKind kind;
        const char* text;
        std::int64_t i;
        double f, g;
        std::array<std::uint8_t, 3> rgb;
        const char* s;
        std::uint64_t mask;
    };
    const auto all = ~std::uint64_t{0};
    for (const Case& k : {
             Case{FieldKind::Real, "1.5", 0x21, 1.5, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Angle, "x", 0x21, 0, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Colour, "1,2", 0x21, 7, 8, {1, 2, 9}, "old", all},
             Case{FieldKind::Colour, "300,-4,7", 0x21, 7, 8, {255, 0, 7}, "old", all},
             Case{FieldKind::Colour, "99999999999,1,1", 0x21, 7, 8, {255, 1, 1}, "old", all},
             Case{FieldKind::Point, "3,4.5", 0x21, 3, 4.5, {9, 9, 9}, "old", all},
             Case{FieldKind::Point, "3", 0x21, 3, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Flags, "+0x10", 0x31, 7, 8, {9, 9, 9}, "old", 0x10},
             Case{FieldKind::Flags, "-0x1", 0x20, 7, 8, {9, 9, 9}, "old", 1},
             Case{FieldKind::Flags, "0x10", 0x10, 7, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Flags, "0x80000000", 0x80000000, 7, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Int, "0x10", 16, 7, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Int, "010", 8, 7, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Int,
                  "99999999999999999999",
                  std::numeric_limits<std::int64_t>::max(),
                  7,
                  8,
                  {9, 9, 9},
                  "old",
                  all},
             Case{FieldKind::Int,
                  "-99999999999999999999",
                  std::numeric_limits<std::int64_t>::min(),
                  7,
                  8,
                  {9, 9, 9},
                  "old",
                  all},
             Case{FieldKind::Direction, "5", 5, 7, 8, {9, 9, 9}, "old", all},
             Case{FieldKind::Text, "a=b", 0x21, 7, 8, {9, 9, 9}, "a=b", all},
         }) {
        const auto read = readStepValue(fieldOf(k.kind, common), k.text);
        ASSERT_TRUE(read) << k.text;
        EXPECT_EQ(read->value.i, k.i) << k.text;
        EXPECT_EQ(read->value.f, k.f) << k.text;
        EXPECT_EQ(read->value.g, k.g) << k.text;
        EXPECT_EQ(read->value.rgb, k.rgb) << k.text;
        EXPECT_EQ(read->value.s, k.s) << k.text;
        EXPECT_EQ(read->mask, k.mask) << k.text;
    }
}

TEST(StepValues, NumbersThatAreNotFiniteMakeNoValue) {
    for (const char* text : {"nan", "inf", "-inf", "1e999"})
        EXPECT_FALSE(readStepValue(fieldOf(FieldKind::Real), text)) << text;
    EXPECT_FALSE(readStepValue(fieldOf(FieldKind::Point), "1,nan"));
    EXPECT_FALSE(readStepValue(fieldOf(FieldKind::Point), "inf,1"));
}

TEST(StepValues, CommittedNumbersRoundThenClamp) {
    struct Case {
        double typed;
        bool whole;
        double min, max;
        std::optional<double> stored;
    };
    const double nan = std::nan("");
    for (const Case& k : {Case{300, true, 0, 255, 255}, Case{-4.5, true, 0, 255, 0}, Case{2.5, true, 0, 255, 3},
                          Case{-2.5, true, -9, 9, -3}, Case{2.25, false, 0, 9, 2.25}, Case{5, true, 10, 0, 0},
                          Case{nan, false, 0, 9, std::nullopt},
                          Case{std::numeric_limits<double>::infinity(), true, 0, 9, std::nullopt}}) {
        EXPECT_EQ(committedNumber(k.typed, k.whole, k.min, k.max), k.stored) << k.typed;
    }
}

// A box reads decimal numbers only: hexadecimal would store another number
// than the digits show, and is refused like any other text.
TEST(StepValues, ABoxReadsDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> read;
    };
    for (const Case& k :
         {Case{" 12.5 ", 12.5}, Case{"-50", -50}, Case{"1e30", 1e30}, Case{"0x10", std::nullopt},
          Case{"-0X1p4", std::nullopt}, Case{"+0x10", std::nullopt}, Case{"010", 10}, Case{"inf", std::nullopt},
          Case{"nan", std::nullopt}, Case{"12abc", std::nullopt}, Case{"", std::nullopt}, Case{"0", 0}})
        EXPECT_EQ(readNumber(k.text), k.read) << k.text;
}

TEST(StepValues, ANumberPastTheBoundsIsSaid) {
    struct Case {
        double typed;
        bool whole;
        std::optional<std::string> said;
    };
    for (const Case& k :
         {Case{1e30, true, "Health: 1e+30 is more than it takes: set to its most, 65535"},
          Case{-50, true, "Health: -50 is less than it takes: set to its least, 0"}, Case{65535, true, std::nullopt},
          Case{0, true, std::nullopt},
          // Rounding alone is no clamp.
          Case{12.4, true, std::nullopt}, Case{12.4, false, std::nullopt}, Case{std::nan(""), false, std::nullopt}})
        EXPECT_EQ(clampedNote("Health", k.typed, k.whole, 0, 65535), k.said) << k.typed;
}

TEST(StepValues, EnterInANameFilterTakesTheOneMatchOrTheNameItSpells) {
    const std::vector<std::string> names{"Bear", "BlackWolf", "Wolf", "WhiteWolf", "Ogre"};
    EXPECT_EQ(enteredChoice(names, {4}, "og"), 4);
    EXPECT_EQ(enteredChoice(names, {1, 2, 3}, "wolf"), 2);
    EXPECT_EQ(enteredChoice(names, {1, 3}, "wolf"), std::nullopt);
    EXPECT_EQ(enteredChoice(names, {0, 1}, "b"), std::nullopt);
    EXPECT_EQ(enteredChoice(names, {}, "x"), std::nullopt);
}

TEST(StepValues, TheDumpLineCutsTheValueTextAt95) {
    FieldValue v;
    v.i = 3;
    EXPECT_EQ(dumpLine("Crate #4", "header.team", v),
              "Crate #4 header.team = i 3 f 0.000000 g 0.000000 rgb 0,0,0 s \"\"");
    v.f = 1e300;
    EXPECT_EQ(valueText(v).size(), 95u);
}

using PanelSteps = PanelTest;

TEST_F(PanelSteps, SelectExtentTakesObjectsOnTheMapOnly) {
    const std::uint32_t a = add(object("Crate", 4, true));
    const std::uint32_t b = add(object("Bat", 4));
    qor::mapedit::DocObject carried = object("Apple", 4);
    carried.carrier = a;
    add(carried);
    add(object("Crate", 5));
    EXPECT_TRUE(step("select-extent:4"));
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{a, b}));
    EXPECT_TRUE(step("select-extent:99"));
    EXPECT_TRUE(editor->selection.objects.empty());
    EXPECT_TRUE(step("select-extent:99999999999999999999"));
    EXPECT_TRUE(editor->selection.objects.empty());
}

TEST_F(PanelSteps, PropStepsThatChangeNothingAreStillTheirs) {
    const std::uint32_t a = add(object("Crate", 1));
    const std::uint64_t before = undoSteps();
    EXPECT_TRUE(step("prop:header.scriptId"));
    EXPECT_TRUE(step("prop:header.scriptId=5"));
    EXPECT_EQ(undoSteps(), before);
    selectIds({a});
    EXPECT_TRUE(step("prop:header.team=3"));
    EXPECT_EQ(editor->statusText, "No field header.team");
    EXPECT_TRUE(step("prop:header.x=nan"));
    EXPECT_EQ(undoSteps(), before);
    EXPECT_FALSE(step("props-nothing:1"));
    EXPECT_FALSE(step("prop"));
}

TEST_F(PanelSteps, HeaderDetailsThenTeamAsTheDemonstrationRuns) {
    const std::uint32_t a = add(object("Crate", 4));
    ASSERT_TRUE(step("select-extent:4"));
    step("prop:header.team=3");
    EXPECT_EQ(editor->statusText, "No field header.team");
    step("prop:header.details=1");
    EXPECT_EQ(editor->statusText, "Add header details");
    step("prop:header.team=3");
    EXPECT_EQ(editor->statusText, "Set Team of Crate");
    ASSERT_TRUE(at(a).header.details);
    EXPECT_EQ(at(a).header.details->team, 3);
    logged.clear();
    step("prop-dump:header.team");
    EXPECT_EQ(
        logged,
        (std::vector<std::string>{"prop-dump: Crate #4 header.team = i 3 f 0.000000 g 0.000000 rgb 0,0,0 s \"\""}));
    step("select-extent:99");
    logged.clear();
    step("prop-dump:header.team");
    EXPECT_TRUE(logged.empty());
}

TEST_F(PanelSteps, FlagStepsSetClearOrReplaceTheWord) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t flags : {0x2u, 0x100u, 0x12u}) {
        qor::mapedit::DocObject o = object("Crate", static_cast<std::uint32_t>(ids.size() + 1), true);
        o.header.details->flags = flags;
        ids.push_back(add(o));
    }
    selectIds(ids);
    const auto words = [&] {
        std::vector<std::uint32_t> w;
        for (std::uint32_t id : ids)
            w.push_back(at(id).header.details->flags);
        return w;
    };
    step("prop:header.flags=+0x10");
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x12, 0x110, 0x12}));
    step("prop:header.flags=-0x10");
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x2, 0x100, 0x2}));
    step("prop:header.flags=0x10");
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x10, 0x10, 0x10}));
}

TEST_F(PanelSteps, OneChangeOfTwentyObjectsIsOneUndoStep) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= 20; ++i)
        ids.push_back(add(object("Crate", i, true)));
    selectIds(ids);
    const std::uint64_t before = undoSteps();
    step("prop:header.team=2");
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->statusText, "Set Team on 20 objects");
    for (std::uint32_t id : ids)
        EXPECT_EQ(at(id).header.details->team, 2);
    editor->undo();
    for (std::uint32_t id : ids)
        EXPECT_EQ(at(id).header.details->team, 0);
}

TEST_F(PanelSteps, TheExtentChangesOnlyForOneObject) {
    const std::uint32_t a = add(object("Crate", 1));
    const std::uint32_t b = add(object("Crate", 2));
    selectIds({a, b});
    const std::uint64_t before = undoSteps();
    step("prop:header.extent=9");
    EXPECT_EQ(undoSteps(), before);
    selectIds({a});
    step("prop:header.extent=9");
    EXPECT_EQ(at(a).header.extent, 9u);
    step("prop:header.extent=2");
    EXPECT_EQ(editor->statusText, "Extent: map editor: extent 2 is in use");
    step("prop:header.extent=-1");
    EXPECT_EQ(at(a).header.extent, 9u);
}

TEST_F(PanelSteps, RemovingDetailsFromACarrierChangesNoObject) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= 3; ++i)
        ids.push_back(add(object("Crate", i, true)));
    qor::mapedit::DocObject apple = object("Apple", 9);
    apple.carrier = ids[1];
    add(apple);
    selectIds(ids);
    const std::uint64_t before = undoSteps();
    step("prop:header.details=0");
    EXPECT_EQ(undoSteps(), before);
    for (std::uint32_t id : ids)
        EXPECT_TRUE(at(id).header.details);
    EXPECT_EQ(editor->statusText, "Header details: map editor: it carries items, which need the header's details");
}

TEST_F(PanelSteps, LightKeysAreClampedAndNeverBlack) {
    qor::mapedit::DocObject lamp = object("Lamp", 1);
    lamp.xfer = xf::InvisibleLight{};
    const std::uint32_t id = add(lamp);
    selectIds({id});
    struct Case {
        const char* step;
        std::size_t index;
        xf::Colour colour;
    };
    for (const Case& k :
         {Case{"light-key:colour,3=255", 3, {255, 0, 0}}, Case{"light-key:colour,2=300 -4 7", 2, {255, 0, 7}},
          Case{"light-key:colour,4=0 0 0", 4, {1, 1, 1}}}) {
        EXPECT_TRUE(step(k.step));
        EXPECT_EQ(std::get<xf::InvisibleLight>(at(id).xfer).colorKeys[k.index], k.colour) << k.step;
    }
    EXPECT_EQ(editor->statusText, "Set light key");
    const xf::InvisibleLight kept = std::get<xf::InvisibleLight>(at(id).xfer);
    for (const char* ignored : {"light-key:cone,16=9", "light-key:cone,-1=9", "light-key:cone,3", "light-key:cone=3",
                                "light-key:averyveryverylonglist,1=3", "light-key:glow,1=3"})
        EXPECT_TRUE(step(ignored));
    EXPECT_EQ(std::get<xf::InvisibleLight>(at(id).xfer), kept);
    step("light-key:cone,15=999");
    step("light-key:intensity,0=-5");
    EXPECT_EQ(std::get<xf::InvisibleLight>(at(id).xfer).coneKeys[15], 255);
    EXPECT_EQ(std::get<xf::InvisibleLight>(at(id).xfer).intensityKeys[0], 0);
}

TEST_F(PanelSteps, ARecordTheWriterRefusesIsNotApplied) {
    qor::mapedit::DocObject rune = object("Rune", 1);
    rune.xfer = xf::Glyph{};
    const std::uint32_t id = add(rune);
    const std::uint64_t before = undoSteps();
    EXPECT_FALSE(panel->editObject(id, "Add glyph spell", [](qor::mapedit::DocObject& o) {
        std::get<xf::Glyph>(o.xfer).spells.assign(256, "SPELL_BLINK");
    }));
    EXPECT_EQ(undoSteps(), before);
    EXPECT_TRUE(editor->statusText.starts_with("Add glyph spell: ")) << editor->statusText;
    EXPECT_TRUE(std::get<xf::Glyph>(at(id).xfer).spells.empty());
    EXPECT_FALSE(panel->editObject(id, "Throws", [](qor::mapedit::DocObject&) { throw std::runtime_error("no"); }));
    EXPECT_EQ(editor->statusText, "Throws: no");
    EXPECT_FALSE(panel->editObject(999, "Gone", [](qor::mapedit::DocObject&) {}));
}

TEST_F(PanelSteps, LinkedFromGoVisitsTheLinkingObject) {
    qor::mapedit::DocObject gate = object("Gate", 1);
    gate.xfer = xf::Transporter{2};
    const std::uint32_t from = add(gate);
    qor::mapedit::DocObject other = object("Gate", 2);
    other.header.x = 400;
    const std::uint32_t to = add(other);
    const std::uint32_t extra = add(object("Crate", 3));
    selectIds({to});
    step("linked-from-go:1");
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{to}));
    step("linked-from-go:0");
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{from}));
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{100, 100}));
    selectIds({to});
    step("linked-from-go:+0");
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{from, to}));
    selectIds({to, extra});
    step("linked-from-go:0");
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{to, extra}));
}

TEST_F(PanelSteps, LinkPickLinksTwoTransportersInOneEdit) {
    qor::mapedit::DocObject gate = object("Gate", 1);
    gate.xfer = xf::Transporter{};
    const std::uint32_t a = add(gate);
    gate.header.extent = 2;
    const std::uint32_t b = add(gate);
    selectIds({a});
    EXPECT_TRUE(step("link-pick:anything"));
    ASSERT_TRUE(editor->pickRequest);
    EXPECT_EQ(editor->pickRequest->prompt, "Click the partner");
    const std::uint64_t before = undoSteps();
    MapEditor::PickResult self;
    self.hasObject = true;
    self.objectId = a;
    editor->pickRequest->callback(self);
    EXPECT_EQ(undoSteps(), before);
    MapEditor::PickResult picked = self;
    picked.objectId = b;
    editor->pickRequest->callback(picked);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->statusText, "Link both ways");
    EXPECT_EQ(std::get<xf::Transporter>(at(a).xfer).target, 2u);
    EXPECT_EQ(std::get<xf::Transporter>(at(b).xfer).target, 1u);
}

TEST_F(PanelSteps, TheCommandsAreRegisteredWithTheirTests) {
    EXPECT_FALSE(editor->registry.enabled("object.resetData"));
    EXPECT_FALSE(editor->registry.enabled("object.changeType"));
    const std::uint32_t a = add(object("Crate", 7));
    add(object("Crate", 3));
    EXPECT_TRUE(editor->registry.enabled("extents.reorder"));
    editor->registry.run("extents.reorder");
    EXPECT_EQ(at(a).header.extent, 1u);
    EXPECT_TRUE(editor->statusText.starts_with("Reorder extents from 1")) << editor->statusText;
    selectIds({a});
    EXPECT_TRUE(editor->registry.enabled("object.resetData"));
    EXPECT_FALSE(editor->registry.enabled("object.changeType"));
    objectTools->browser = "Bat";
    EXPECT_TRUE(editor->registry.enabled("object.changeType"));
    // This editor lends no maker of new records.
    editor->registry.run("object.changeType");
    EXPECT_EQ(editor->statusText, "Change type: map editor: no object maker in this build");
    step("change-type:Bat");
    EXPECT_EQ(editor->statusText, "Change type: map editor: no object maker in this build");
    EXPECT_EQ(at(a).typeName, "Crate");
}

TEST_F(PanelSteps, RequestStepsAreKeptForTheNextFrame) {
    const std::uint32_t a = add(object("Crate", 1, true));
    qor::mapedit::DocObject apple = object("Apple", 2);
    apple.carrier = a;
    const std::uint32_t item = add(apple);
    selectIds({a});
    step("item-open:1");
    step("item-open:-1");
    EXPECT_TRUE(panel->openItems.empty());
    step("item-open:0");
    EXPECT_EQ(panel->openItems, (std::set<std::uint32_t>{item}));
    step("template-open:2");
    step("template-open:1,3");
    EXPECT_EQ(panel->openTemplates, (std::set<std::pair<std::int32_t, std::int32_t>>{{2, 0}, {1, 3}}));
    step("props-combo:##v,Ba");
    EXPECT_EQ(panel->pickerRequest, "##v");
    EXPECT_EQ(panel->pickerRequestFilter, "Ba");
    step("props-focus:header.scriptId");
    step("props-scroll:Header");
    EXPECT_EQ(panel->focusKey, "header.scriptId");
    EXPECT_EQ(panel->scrollRequest, "Header");
    step("template-item-open:0,0,0");
    EXPECT_EQ(editor->statusText, "No readable generator template there");
}

} // namespace
} // namespace qorsdl::props::testing
