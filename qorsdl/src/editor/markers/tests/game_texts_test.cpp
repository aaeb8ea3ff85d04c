// The Game Texts window over a string table of the test's own: searching
// labels and texts, opening it for a field with that field's label, the
// variants with their speech files, and handing a label to the field once.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "qorsdl/src/editor/markers/marker_queries.h"
#include "testdata/string_table_writer.h"

namespace qorsdl::markers::testing {
namespace {

struct Label {
    std::string name;
    std::vector<std::pair<std::string, std::string>> variants; // text, speech
};

std::vector<std::uint8_t> csfOf(const std::vector<Label>& labels) {
    std::uint32_t strings = 0;
    for (const Label& l : labels)
        strings += static_cast<std::uint32_t>(l.variants.size());
    qor::testdata::CsfWriter w(3, static_cast<std::uint32_t>(labels.size()), strings);
    for (const Label& l : labels) {
        w.label(l.name, static_cast<std::uint32_t>(l.variants.size()));
        for (const auto& [text, speech] : l.variants) {
            const std::vector<std::uint16_t> units(text.begin(), text.end());
            if (speech.empty())
                w.units(qor::testdata::kCsfPlainTag, units);
            else
                w.units(qor::testdata::kCsfPlainExtraTag, units).extra(speech);
        }
    }
    return w.out.b;
}

class GameTextsTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
        std::vector<Label> labels;
        for (int i = 0; i < 200; ++i)
            labels.push_back({"Filler:" + std::to_string(i), {{"Filler text", ""}}});
        labels.push_back({"GUIBrief.c:Kills", {{"Kills", ""}}});
        labels.push_back({"GGOver.wnd:Frags", {{"Kills: %d", ""}}});
        labels.push_back({"Tavern.c:Greeting", {{"Welcome.", "TavernGreet1"}, {"Sit down.", ""}, {"Ale?", "Ale3"}}});
        labels.push_back({"Odd##hidden", {{"Odd text", ""}}});
        labels.push_back({"Empty:NoText", {}});
        const std::vector<std::uint8_t> bytes = csfOf(labels);
        tools->strings.emplace(bytes.data(), bytes.size());
    }
    void place() {
        frame([] {
            ImGui::SetWindowPos("Game Texts", ImVec2(0, 0));
            ImGui::SetWindowSize("Game Texts", ImVec2(1000, 700));
        });
        frame();
    }
    void openFromMenu() {
        editor->registry.run("window.strings");
        frame();
        place();
    }
    // Types into the search box (found by its hint while it is empty).
    void search(const std::string& text) {
        if (drewText("Searchlabelsandtexts"))
            searchAt = where("Searchlabelsandtexts");
        clickScreen(searchAt);
        selectAllText();
        typeText(text, ImGuiKey_None);
        frame();
    }
    ImVec2 searchAt{-100, -100};
    void doubleClick(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame();
        for (int i = 0; i < 2; ++i) {
            io.AddMouseButtonEvent(0, true);
            frame();
            io.AddMouseButtonEvent(0, false);
            frame();
        }
        frame();
    }
    int indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < tools->strings->labels.size(); ++i)
            if (tools->strings->labels[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(GameTextsTest, TheSearchMatchesNamesAndElseFirstTextsWithoutCase) {
    openFromMenu();
    EXPECT_TRUE(drewText("205of205texts"));
    search("kills");
    EXPECT_TRUE(drewText("2of205texts"));
    EXPECT_TRUE(drewText("GUIBrief.c:Kills"));
    EXPECT_TRUE(drewText("GGOver.wnd:Frags"));
    EXPECT_FALSE(drewText("Filler:"));

    // Table order, names or first texts only.
    const std::vector<std::pair<std::string, std::string>> cache = {
        {"a:kills", ""}, {"b:x", "kills: %d"}, {"c:y", ""}, {"d:z", "no"}};
    EXPECT_EQ(matchGameTexts(cache, "KILLS"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(matchGameTexts(cache, ""), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(matchGameTexts(cache, "zz").empty());
}

TEST_F(GameTextsTest, OpeningForAFieldSearchesSelectsAndScrollsToItsLabel) {
    std::vector<std::string> picked;
    tools->openGameTexts(*editor, "guibrief.c:KILLS", [&](const std::string& l) { picked.push_back(l); });
    EXPECT_STREQ(tools->gameTexts.search.data(), "guibrief.c:KILLS");
    EXPECT_EQ(tools->gameTexts.selected, indexOf("GUIBrief.c:Kills"));
    frame();
    place();
    EXPECT_FALSE(tools->gameTexts.scrollToSelection);
    EXPECT_TRUE(drewText("Pickatextforthefield(itstoresthelabel):nowguibrief.c:KILLS"));
    EXPECT_TRUE(drewText("1of205texts"));
    EXPECT_TRUE(drewText("CopyLabel"));
    EXPECT_EQ(colourOf("Pickatext"), ImGui::ColorConvertFloat4ToU32(editor->themeColour(3)));

    // A label deep in the list is scrolled to once it is selected.
    tools->openGameTexts(*editor, "Filler:190", {});
    tools->gameTexts.search.fill('\0');
    frame();
    frame();
    EXPECT_FALSE(tools->gameTexts.scrollToSelection);
    EXPECT_TRUE(drewText("Filler:190"));
    EXPECT_FALSE(drewText("Filler:5"));
}

TEST_F(GameTextsTest, VariantsAreNumberedOnlyWhenThereAreSeveral) {
    openFromMenu();
    search("tavern");
    clickScreen(where("Tavern.c:Greeting"));
    EXPECT_TRUE(drewText("Variant1(thegamepicksoneatrandom)"));
    EXPECT_TRUE(drewText("Variant3(thegamepicksoneatrandom)"));
    EXPECT_TRUE(drewText("Speech:TavernGreet1"));
    EXPECT_TRUE(drewText("Speech:Ale3"));
    EXPECT_TRUE(drewText("Sitdown."));

    search("brief");
    EXPECT_TRUE(drewText("Pickatextontheleft."));
    clickScreen(where("GUIBrief.c:Kills"));
    EXPECT_FALSE(drewText("Variant"));
    EXPECT_TRUE(drewText("CopyText"));

    // No variants: no Copy Text.
    search("notext");
    clickScreen(where("Empty:NoText"));
    EXPECT_TRUE(drewText("CopyLabel"));
    EXPECT_FALSE(drewText("CopyText"));
}

TEST_F(GameTextsTest, AHashInALabelHidesNothing) {
    openFromMenu();
    search("odd");
    EXPECT_TRUE(drewText("Odd##hidden"));
    clickScreen(where("Odd##hidden"));
    EXPECT_EQ(tools->gameTexts.selected, indexOf("Odd##hidden"));
}

TEST_F(GameTextsTest, ADoubleClickHandsTheLabelToTheFieldOnce) {
    // From the menu: a double click only selects.
    openFromMenu();
    search("kills");
    doubleClick(where("GUIBrief.c:Kills"));
    EXPECT_EQ(tools->gameTexts.selected, indexOf("GUIBrief.c:Kills"));
    EXPECT_TRUE(tools->gameTextsWindowOpen);

    std::vector<std::string> picked;
    tools->openGameTexts(*editor, "", [&](const std::string& l) { picked.push_back(l); });
    frame();
    EXPECT_TRUE(drewText("Pickatextforthefield(itstoresthelabel)"));
    EXPECT_FALSE(drewText(":now"));
    search("frags");
    doubleClick(where("GGOver.wnd:Frags"));
    EXPECT_EQ(picked, (std::vector<std::string>{"GGOver.wnd:Frags"}));
    EXPECT_FALSE(drewText("Pickatext"));
    idle();
    doubleClick(where("GGOver.wnd:Frags"));
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(GameTextsTest, UseHandsTheSelectedLabelAndClosingDropsTheTarget) {
    std::vector<std::string> picked;
    tools->openGameTexts(*editor, "GUIBrief.c:Kills", [&](const std::string& l) { picked.push_back(l); });
    frame();
    place();
    clickScreen(where("Use"));
    frame();
    EXPECT_EQ(picked, (std::vector<std::string>{"GUIBrief.c:Kills"}));
    EXPECT_FALSE(drewText("Pickatext"));
    EXPECT_FALSE(drewText("Use"));

    // Closed and opened again from the menu: no prompt.
    tools->openGameTexts(*editor, "GUIBrief.c:Kills", [&](const std::string& l) { picked.push_back(l); });
    frame();
    EXPECT_TRUE(drewText("Pickatext"));
    editor->registry.run("window.strings");
    frame();
    editor->registry.run("window.strings");
    frame();
    frame();
    EXPECT_FALSE(drewText("Pickatext"));
    EXPECT_FALSE(tools->gameTexts.target);
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(GameTextsTest, WithoutATableTheWindowSaysSo) {
    tools->strings.reset();
    EXPECT_TRUE(tools->openGameTexts(*editor, "GUIBrief.c:Kills", [](const std::string&) {}));
    frame();
    place();
    EXPECT_TRUE(drewText("Thegame'sstringtable(qor.csf)wasn'tfoundinthegamefolder."));
    EXPECT_FALSE(drewText("Searchlabelsandtexts"));
}

} // namespace
} // namespace qorsdl::markers::testing
