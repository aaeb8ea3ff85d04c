// The panel drawn in headless Dear ImGui frames over a real editor: what it
// shows for a selection, and what one user action on each widget commits.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "mapedit/fields/object_fields.h"
#include "qor/map/xfer_record.h"
#include "qor/strings/string_table.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/string_table_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace qorsdl::props::testing {
namespace {

using qor::mapedit::FieldDesc;
using qor::mapedit::FieldKind;
using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

struct Applied {
    std::string key;
    FieldValue value;
    std::uint64_t mask = 0;
};

SharedField fieldOf(const char* key, FieldKind kind, const char* label = "Field", double min = 0, double max = 0) {
    SharedField f;
    f.field = FieldDesc(key, "Group", label, kind, "", min, max);
    return f;
}

class PanelFrames : public PanelTest {
protected:
    PropertyPanel::Apply recorder() {
        return [this](const FieldDesc& d, const FieldValue& v, std::uint64_t mask) {
            applied.push_back({d.key, v, mask});
        };
    }
    // A frame drawing one field's value editor.
    std::function<void()> drawing(const SharedField& f) {
        return [this, f] { panel->valueField(f, recorder(), "Crate", std::nullopt); };
    }
    // Gives the field's box the keyboard, then types into it and leaves it.
    void typeInto(const SharedField& f, const std::string& text) {
        panel->focusKey = f.field.key;
        frame(drawing(f));
        frame(drawing(f));
        type(text, drawing(f));
    }
    // Frames with the mouse still, long enough for a tooltip.
    void hover(ImVec2 p, const std::function<void()>& body) {
        ImGui::GetIO().AddMousePosEvent(p.x, p.y);
        for (int i = 0; i < 60; ++i)
            frame(body);
    }
    std::vector<Applied> applied;
};

TEST_F(PanelFrames, TheHeaderOfOneObjectNamesItsFolderAndVersions) {
    struct Case {
        const char* type;
        std::uint16_t header;
        bool raw;
        const char* line;
        bool upToDateOffered;
    };
    for (const Case& k : {Case{"Ghost", 64, false, "?  |  ? v0x3C  |  header v0x40", false},
                          Case{"Crate", 64, false, "DefaultXfer v0x3C  |  header v0x40", false},
                          Case{"Crate", 63, false, "DefaultXfer v0x3C  |  header v0x3F", true},
                          Case{"Crate", 63, true, "DefaultXfer v0x3C  |  header v0x3F", false}}) {
        qor::mapedit::DocObject o = object(k.type, 12);
        o.header.version = k.header;
        if (k.raw)
            o.xfer = qor::map::xfer::RawBytes{};
        selectIds({add(o)});
        frame();
        EXPECT_TRUE(shows(k.type + std::string(" #12"))) << shownText;
        EXPECT_TRUE(shows(k.line)) << shownText;
        EXPECT_EQ(shows("Bring up to date"), k.upToDateOffered) << k.type << " " << k.header;
        EXPECT_EQ(shows("kept as stored bytes and can't be edited"), k.raw);
    }
}

TEST_F(PanelFrames, BringingUpToDateRewritesTheOlderRecordsAsOneEdit) {
    qor::mapedit::DocObject old = object("Crate", 1, true);
    old.header.version = 63;
    old.header.details->decay.reset();
    const std::uint32_t a = add(old);
    qor::mapedit::DocObject raw = object("Crate", 2);
    raw.xfer = qor::map::xfer::RawBytes{};
    raw.header.version = 63;
    const std::uint32_t b = add(raw);
    selectIds({a, b});
    frame();
    const std::uint64_t before = undoSteps();
    click(where("Bring up to date"));
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->statusText, "Bring records up to date");
    EXPECT_EQ(at(a).header.version, 64);
    EXPECT_EQ(at(b).header.version, 63);
}

TEST_F(PanelFrames, SeveralTypesAreCountedAndOnlyOneCanBeKept) {
    const std::uint32_t bat1 = add(object("Bat", 1));
    const std::uint32_t zombie = add(object("Zombie", 2));
    const std::uint32_t bat2 = add(object("Bat", 3));
    selectIds({bat1, zombie, bat2});
    frame();
    EXPECT_TRUE(shows("3 objects")) << shownText;
    EXPECT_TRUE(shows("2 Bat, 1 Zombie"));
    EXPECT_TRUE(shows("Only Bat"));
    EXPECT_TRUE(shows("Only Zombie"));
    EXPECT_TRUE(shows("Lists (inventory, spells, shop, templates...) edit one object at a time."));
    click(where("Only Bat"));
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{bat1, bat2}));
    frame();
    EXPECT_TRUE(shows("2 objects"));
    EXPECT_FALSE(shows("Only "));
}

TEST_F(PanelFrames, PositionAndExtentShowForOneObjectOnly) {
    const std::uint32_t a = add(object("Crate", 1, true));
    const std::uint32_t b = add(object("Crate", 2, true));
    selectIds({a});
    frame();
    EXPECT_TRUE(shows("Position"));
    EXPECT_TRUE(shows("Extent"));
    selectIds({a, b});
    frame();
    EXPECT_FALSE(shows("Position"));
    EXPECT_FALSE(shows("Extent"));
    EXPECT_TRUE(shows("Team"));
}

TEST_F(PanelFrames, TheFieldTableGroupsMarksAndTucksAway) {
    SharedField hidden = fieldOf("g.hidden", FieldKind::Int, "Hidden");
    hidden.field.group = "Running";
    hidden.field.runtime = true;
    SharedField mixed = fieldOf("g.mixed", FieldKind::Int, "Mixed one");
    mixed.mixed = true;
    SharedField locked = fieldOf("g.locked", FieldKind::Int, "Locked one");
    locked.field.readOnly = true;
    const std::vector<SharedField> fields{hidden, mixed, locked};
    const qor::mapedit::DocObject record = object("Crate", 1);
    const auto body = [&] { panel->fieldTable(fields, recorder(), record, std::nullopt, false, "t"); };
    frame(body);
    EXPECT_TRUE(shows("Running"));
    EXPECT_TRUE(shows("Advanced"));
    EXPECT_FALSE(shows("Hidden"));
    EXPECT_EQ(glyphColour("Mixedone"), ImGui::GetColorU32(editor->themeColour(editor::paletteWarning)));
    EXPECT_EQ(glyphColour("Lockedone"), ImGui::GetColorU32(ImGuiCol_TextDisabled));
    hover(where("Mixed one"), body);
    EXPECT_TRUE(shows("\n(The selected objects differ here.)")) << shownText;
}

TEST_F(PanelFrames, NumberBoxesRoundClampAndIgnoreAnEmptyMixedBox) {
    struct Case {
        const char* typed;
        bool mixed;
        std::optional<std::int64_t> stored;
    };
    for (const Case& k : {Case{"300", false, 255}, Case{"-4.5", false, 0}, Case{"", true, std::nullopt},
                          Case{"zz9", true, std::nullopt}, Case{"7", true, 7}}) {
        applied.clear();
        SharedField f = fieldOf("n.value", FieldKind::Int, "Value", 0, 255);
        f.value.i = 12;
        f.mixed = k.mixed;
        typeInto(f, k.typed);
        if (!k.stored) {
            EXPECT_TRUE(applied.empty()) << k.typed;
            continue;
        }
        ASSERT_EQ(applied.size(), 1u) << k.typed;
        EXPECT_EQ(applied[0].value.i, *k.stored) << k.typed;
    }
}

TEST_F(PanelFrames, TextIsCutAndReportedAndForeignCharactersBecomeQuestionMarks) {
    SharedField f = fieldOf("t.name", FieldKind::Text, "Name", 0, 31);
    typeInto(f, std::string(40, 'x'));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value.s, std::string(31, 'x'));
    EXPECT_EQ(editor->statusText, "Name: cut to 31 bytes");
    applied.clear();
    typeInto(f, "\xE2\x82\xAC \xE2\x98\x83");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value.s, "\x80 ?");
    EXPECT_EQ(editor->statusText, "Name: characters the game's text can't hold became '?'");
    // Wide characters take up to three bytes each: nothing is cut unseen.
    applied.clear();
    SharedField wide = fieldOf("t.wide", FieldKind::Text, "Wide", 0, 1023);
    std::string euros;
    for (int i = 0; i < 600; ++i)
        euros += "\xE2\x82\xAC";
    typeInto(wide, euros);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value.s, std::string(600, '\x80'));
}

TEST_F(PanelFrames, CheckboxesEnumsAndNamesShowTheirState) {
    SharedField box = fieldOf("b.on", FieldKind::Bool);
    box.mixed = true;
    ImVec2 at;
    const auto body = [&] {
        panel->valueField(box, recorder(), "Crate", std::nullopt);
        at = ImGui::GetItemRectMin();
    };
    frame(body);
    click(ImVec2(at.x + 4, at.y + 4), body);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value.i, 1);

    SharedField choice = fieldOf("e.kind", FieldKind::Enum);
    choice.field.options = {{1, "One", ""}, {2, "Two", ""}};
    choice.value.i = 12;
    frame(drawing(choice));
    EXPECT_TRUE(shows("value 12")) << shownText;
    choice.mixed = true;
    frame(drawing(choice));
    EXPECT_FALSE(shows("value 12"));
    EXPECT_TRUE(shows("-"));

    struct NameCase {
        const char* spell;
        bool flagged;
    };
    for (const NameCase& k : {NameCase{"SPELL_INVALID", false}, NameCase{"SPELL_BLNK", true}, NameCase{"", false}}) {
        SharedField spell = fieldOf("s.spell", FieldKind::Spell);
        spell.value.s = k.spell;
        frame(drawing(spell));
        EXPECT_EQ(shows("isn't a known name: the game ignores it"), k.flagged) << k.spell;
    }
}

TEST_F(PanelFrames, AMapNameIsPickedFromTheMapsTheEditorLists) {
    const auto touch = [](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "map";
    };
    // A folder whose map file differs in case is a map the game opens; a
    // loose file and a folder without its map are not maps.
    touch(maps.path() / "Alpha" / "ALPHA.MAP");
    touch(maps.path() / "beta" / "beta.map");
    touch(maps.path() / "loose.map");
    std::filesystem::create_directories(maps.path() / "bare");
    SharedField exit = fieldOf("exit.map", FieldKind::MapName, "Leads to", 0, 79);
    const auto listed = [&] {
        panel->pickerRequest = "##v";
        frame(drawing(exit));
        frame(drawing(exit));
        std::vector<std::string> names;
        for (const char* name : {"Alpha", "beta", "gamma", "loose", "bare"})
            if (shows(name))
                names.emplace_back(name);
        escape(drawing(exit));
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "beta"}));
    // A map saved since shows once the editor has looked at the folder again.
    touch(maps.path() / "gamma" / "gamma.map");
    editor->scanMaps();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST_F(PanelFrames, ColoursCommitOnceWhenTheDragEnds) {
    SharedField f = fieldOf("c.colour", FieldKind::Colour);
    f.value.rgb = {255, 0, 0};
    ImVec2 box;
    const auto body = [&] {
        panel->valueField(f, recorder(), "Crate", std::nullopt);
        box = ImGui::GetItemRectMin();
    };
    frame(body);
    ImGuiIO& io = ImGui::GetIO();
    // A press and release without a move picks the colour it has.
    click(ImVec2(box.x + 8, box.y + 6), body);
    EXPECT_TRUE(applied.empty());
    idle(body);
    io.AddMousePosEvent(box.x + 8, box.y + 6);
    frame(body);
    io.AddMouseButtonEvent(0, true);
    frame(body);
    for (int i = 1; i <= 10; ++i) {
        io.AddMousePosEvent(box.x + 8 - 30.0f * static_cast<float>(i), box.y + 6);
        frame(body);
    }
    EXPECT_TRUE(applied.empty());
    io.AddMouseButtonEvent(0, false);
    frame(body);
    frame(body);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_LT(applied[0].value.rgb[0], 255);
}

TEST_F(PanelFrames, TheDialGivesPositiveAnglesAndThePadItsIndex) {
    SharedField f = fieldOf("a.angle", FieldKind::Angle, "Angle", 0, 2 * std::numbers::pi);
    ImVec2 corner;
    const auto body = [&] {
        corner = ImGui::GetCursorScreenPos();
        panel->valueField(f, recorder(), "Crate", std::nullopt);
    };
    frame(body);
    const ImVec2 centre(corner.x + 28, corner.y + 28);
    struct Case {
        double degrees;
        bool ctrl;
        double stored;
    };
    // Mouse positions are whole pixels: the angle expected is that of the
    // pixel the point falls in.
    for (const Case& k : {Case{-10, false, 350}, Case{-12, true, 348}, Case{92, false, 90}}) {
        applied.clear();
        const double a = k.degrees * std::numbers::pi / 180;
        const ImVec2 p(std::floor(centre.x + static_cast<float>(25 * std::cos(a))),
                       std::floor(centre.y + static_cast<float>(25 * std::sin(a))));
        double pointed = std::atan2(p.y - centre.y, p.x - centre.x) * 180 / std::numbers::pi;
        if (!k.ctrl)
            pointed = std::round(pointed / 5) * 5;
        if (pointed < 0)
            pointed += 360;
        EXPECT_NEAR(pointed, k.stored, k.ctrl ? 2.5 : 0.01) << k.degrees;
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, k.ctrl);
        click(p, body);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
        idle(body);
        ASSERT_EQ(applied.size(), 1u) << k.degrees;
        EXPECT_NEAR(applied[0].value.f * 180 / std::numbers::pi, pointed, 1e-3) << k.degrees;
        EXPECT_GE(applied[0].value.f, 0.0);
    }

    SharedField pad = fieldOf("d.facing", FieldKind::Direction);
    pad.mixed = true;
    applied.clear();
    frame(drawing(pad));
    click(where("NW"), drawing(pad));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value.i, 5);
}

TEST_F(PanelFrames, AClickOnAMixedFlagSetsItOnAllAndKeepsTheirOtherBits) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t flags : {0x12u, 0x10u, 0x2u}) {
        qor::mapedit::DocObject o = object("Crate", static_cast<std::uint32_t>(ids.size() + 1), true);
        o.header.details->flags = flags;
        ids.push_back(add(o));
    }
    selectIds(ids);
    // Bit 4 is one the game sets while it plays.
    panel->showRuntimeBits = true;
    const std::vector<FieldDesc> fields = qor::mapedit::objectFields(at(ids[0]), panel->fieldContext);
    const auto flags =
        std::find_if(fields.begin(), fields.end(), [](const FieldDesc& d) { return d.key == "header.flags"; });
    ASSERT_NE(flags, fields.end());
    const auto bit4 = std::find_if(flags->options.begin(), flags->options.end(),
                                   [](const qor::mapedit::NamedValue& n) { return n.value == 0x10; });
    ASSERT_NE(bit4, flags->options.end());
    // A table's columns take their widths in its first frame.
    frame();
    frame();
    const std::uint64_t before = undoSteps();
    click(where(bit4->name));
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(at(ids[0]).header.details->flags, 0x12u);
    EXPECT_EQ(at(ids[1]).header.details->flags, 0x10u);
    EXPECT_EQ(at(ids[2]).header.details->flags, 0x12u);
}

TEST_F(PanelFrames, TheFlagLinesReportUnnamedAndRuntimeBits) {
    qor::mapedit::DocObject o = object("Crate", 1, true);
    o.header.details->flags = 0x80000000u;
    selectIds({add(o)});
    frame();
    EXPECT_TRUE(shows("0x80000000")) << shownText;
    EXPECT_TRUE(shows("runtime bits set: 0x80000000"));
    panel->showRuntimeBits = true;
    frame();
    EXPECT_FALSE(shows("runtime bits set"));

    SharedField own = fieldOf("f.bits", FieldKind::Flags);
    own.field.options = {{1, "One", "first"}, {2, "Two", ""}};
    own.value.i = 0x5;
    frame(drawing(own));
    EXPECT_TRUE(shows("0x5  (unnamed bits 0x4 kept)")) << shownText;
}

// The flag grid keeps two columns where its widest name fits in each and
// takes one in a narrower panel: every name is drawn whole either way.
TEST_F(PanelFrames, TheFlagGridDrawsEveryNameWhole) {
    SharedField own = fieldOf("f.bits", FieldKind::Flags);
    own.field.options = {{1, "DESTROY_WHEN_DEAD", ""}, {2, "CAN_HEAL_OTHERS", ""}, {4, "HOLD_YOUR_GROUND", ""}};
    for (const float width : {600.0f, 200.0f}) {
        SCOPED_TRACE(width);
        windowWidth = width;
        frame(drawing(own));
        frame(drawing(own));
        std::vector<float> lefts;
        for (const auto& option : own.field.options) {
            const auto run = std::find_if(glyphRuns.begin(), glyphRuns.end(),
                                          [&](const DrawnText& r) { return r.text == option.name; });
            ASSERT_NE(run, glyphRuns.end()) << option.name;
            lefts.push_back(run->glyphs.front().x);
        }
        // Two columns put the second name beside the first, one below it.
        EXPECT_EQ(lefts[1] > lefts[0], width > 300);
    }
}

// A point's Pick and Go stand whole beside its boxes while the boxes keep
// room to be read, and under them in a narrower panel.
TEST_F(PanelFrames, APointsButtonsAreNeverCutAtThePanelsEdge) {
    SharedField f = fieldOf("p.at", FieldKind::Point, "Position");
    f.value.f = 3;
    f.value.g = 4.5;
    const float right = ImGui::GetStyle().WindowPadding.x;
    for (const float width : {600.0f, 262.0f, 200.0f, 150.0f}) {
        SCOPED_TRACE(width);
        windowWidth = width;
        frame(drawing(f));
        frame(drawing(f));
        const auto go =
            std::find_if(glyphRuns.begin(), glyphRuns.end(), [](const DrawnText& r) { return r.text == "Go"; });
        ASSERT_NE(go, glyphRuns.end());
        EXPECT_LE(go->glyphs.back().x + ImGui::CalcTextSize("o").x, width - right);
        const ImVec2 box = where("3.0");
        const ImVec2 pick = where("Pick");
        EXPECT_EQ(pick.y == box.y, width >= 200) << pick.y << " " << box.y;
    }
}

struct FakeMarkerTools : editor::EditorTool {
    std::unique_ptr<qor::strings::StringTable> table;
    const qor::strings::StringTable* stringTable(const MapEditor&) const override { return table.get(); }
};

TEST_F(PanelFrames, StringKeysPreviewTheirText) {
    qor::testdata::CsfWriter csf(3, 1, 1);
    csf.label("GUIBrief.c:Kills", 1).text(u"Kills");
    auto tools = std::make_unique<FakeMarkerTools>();
    tools->table = std::make_unique<qor::strings::StringTable>(csf.out.b.data(), csf.out.b.size());
    editor->markerTools = std::move(tools);
    struct Case {
        const char* key;
        const char* note;
    };
    for (const Case& k : {Case{"GUIBrief.c:Kills", "Kills"},
                          Case{"GUIBrief.c:Kils", "(no such key: the game shows the key itself)"}, Case{"", nullptr}}) {
        SharedField f = fieldOf("k.key", FieldKind::StringKey, "Key", 0, 63);
        f.value.s = k.key;
        frame(drawing(f));
        if (k.note)
            EXPECT_TRUE(shows(k.note)) << k.key << "\n" << shownText;
        else
            EXPECT_FALSE(shows("no such key")) << shownText;
    }
}

TEST_F(PanelFrames, ThePickerFiltersByNameAndDisplayName) {
    objectTools->palette->entries[0].prettyName = "Wooden Box"; // Crate
    const std::vector<std::string> names{"Bat", "Crate", "Zombie"};
    std::string value = "Bat";
    int picks = 0;
    const auto body = [&] {
        if (panel->namePicker("##pick", value, names, true, false))
            ++picks;
    };
    struct Case {
        std::string filter;
        std::vector<std::string> shown;
        bool nothing;
    };
    for (const Case& k : {Case{"BOX", {"Crate"}, false}, Case{"zom", {"Zombie"}, false}, Case{"zzz", {}, true}}) {
        panel->pickerRequest = "##pick";
        panel->pickerRequestFilter = k.filter;
        frame(body);
        frame(body);
        for (const std::string& n : names) {
            const bool listed = std::find(k.shown.begin(), k.shown.end(), n) != k.shown.end();
            EXPECT_EQ(shows(n), listed || n == value) << k.filter << " " << n;
        }
        EXPECT_EQ(shows("Nothing matches \"" + k.filter + "\""), k.nothing) << shownText;
        escape(body);
    }
    panel->pickerRequest = "##pick";
    panel->pickerRequestFilter = std::string(70, 'b');
    frame(body);
    EXPECT_EQ(std::string(panel->pickerFilter.data()).size(), 63u);
    escape(body);
    // Picking the name it already has is still a pick.
    panel->pickerRequest = "##pick";
    frame(body);
    frame(body);
    click(whereLast("Bat"), body);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(value, "Bat");
}

} // namespace
} // namespace qorsdl::props::testing

namespace qorsdl::props::testing {
namespace {

// A thing dragged onto the drop target: only the Content Browser's 4-byte
// index of a known type counts.
TEST_F(PanelFrames, TheDropTargetTakesOnlyAThingIndexItKnows) {
    struct Case {
        const char* type;
        std::vector<std::uint8_t> data;
        std::optional<std::string> dropped;
    };
    const auto count = static_cast<std::int32_t>(things().types.size());
    const auto bytesOf = [](std::int32_t v) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    for (const Case& k : {Case{"QOR_THING", bytesOf(0), "Crate"}, Case{"QOR_THING", bytesOf(count), std::nullopt},
                          Case{"QOR_THING", bytesOf(-1), std::nullopt}, Case{"QOR_THING", {0, 0, 0}, std::nullopt},
                          Case{"QOR_OTHER", bytesOf(0), std::nullopt}}) {
        std::optional<std::string> dropped;
        ImVec2 source, target;
        const auto body = [&] {
            ImGui::Button("drag me");
            source = ImGui::GetItemRectMin();
            if (ImGui::BeginDragDropSource()) {
                ImGui::SetDragDropPayload(k.type, k.data.data(), k.data.size());
                ImGui::EndDragDropSource();
            }
            ImGui::Dummy(ImVec2(0, 40));
            if (auto d = panel->thingDropTarget("Drop a thing here"))
                dropped = d;
            target = ImGui::GetItemRectMin();
        };
        frame(body);
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(source.x + 5, source.y + 5);
        frame(body);
        io.AddMouseButtonEvent(0, true);
        frame(body);
        for (int i = 1; i <= 8; ++i) {
            io.AddMousePosEvent(source.x + 5, source.y + 5 + (target.y + 5 - source.y - 5) * static_cast<float>(i) / 8);
            frame(body);
        }
        io.AddMouseButtonEvent(0, false);
        frame(body);
        frame(body);
        EXPECT_EQ(dropped, k.dropped) << k.type << " " << k.data.size();
        idle(body);
    }
}

} // namespace
} // namespace qorsdl::props::testing
