// The settings window over the fixture game's own string table: every key
// its window files and pages name has a text there, and no page shows a key
// in place of its text.

#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/window_file.h"

#include "qor/strings/text_conversion.h"
#include "testdata/fixture_texts.h"
#include "testdata/gui/server_options_windows.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace qorsdl {
namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::pair<std::string, std::u16string>> fixtureTable() {
    std::vector<std::pair<std::string, std::u16string>> out;
    for (const auto& [key, text] : qor::testdata::fixtureTexts())
        out.emplace_back(key, qor::strings::toUtf16(text));
    return out;
}

// The keys the pages look up in code, as they name them (a key without a
// section is also tried under "guiserv.c:").
const char* const kPageKeys[] = {"Arena",
                                 "GameType",
                                 "GameTypeIs",
                                 "GoMessage",
                                 "NeedTeams",
                                 "Notice",
                                 "NumTeamsMsg",
                                 "RecPlayers",
                                 "SettingsMsg",
                                 "TooManyTeams",
                                 "Playrlst.c:NewName",
                                 "Playrlst.c:Rename",
                                 "Playrlst.c:Title1",
                                 "plyrspel.c:Illegal",
                                 "spelllst.c:NotInternet",
                                 "spelllst.c:Notice",
                                 "guiserv.c:AutoAssignOnTT",
                                 "guiserv.c:AutoAssignOffTT",
                                 "guiserv.c:TeamDamageOnTT",
                                 "guiserv.c:TeamDamageOffTT",
                                 "servopts.wnd:Armor",
                                 "objlst.c:Weapons",
                                 "CTF",
                                 "Highlander",
                                 "KotR",
                                 "Flagball",
                                 "Quest",
                                 "Rovudude.c:Chat",
                                 "Servopts.wnd:CaptureLimit",
                                 "Servopts.wnd:DeathLimit",
                                 "Servopts.wnd:KillLimit"};

void collectLabels(const gui::WindowDesc& d, std::set<std::string>& keys) {
    if (!d.text.empty())
        keys.insert(d.text);
    if (!d.tooltip.empty())
        keys.insert(d.tooltip);
    for (const gui::WindowDesc& c : d.children)
        collectLabels(c, keys);
}

// Every key of the window files the settings window loads, and of its pages.
std::set<std::string> screenKeys(const std::filesystem::path& folder) {
    std::set<std::string> keys(std::begin(kPageKeys), std::end(kPageKeys));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".wnd")
            collectLabels(gui::loadWindowFile(entry.path()), keys);
    return keys;
}

TEST(ServerOptionsTexts, TheFixtureTableHoldsEveryKeyTheScreensName) {
    test::ServerOptionsFixture f(fixtureTable());
    std::set<std::string> table;
    for (const auto& [key, text] : qor::testdata::fixtureTexts())
        table.insert(lower(key));
    const std::set<std::string> keys = screenKeys(f.folder.path());
    ASSERT_GT(keys.size(), std::size(kPageKeys));
    for (const std::string& key : keys) {
        const bool found = table.count(lower(key)) != 0 ||
                           (key.find(':') == std::string::npos && table.count(lower("guiserv.c:" + key)) != 0);
        EXPECT_TRUE(found) << key;
    }
}

void shownTexts(const gui::Window& w, std::vector<std::string>& out) {
    if (w.has(gui::status::kHidden))
        return;
    out.push_back(w.text);
    for (const gui::ListRow& r : w.rows)
        out.push_back(r.text);
    for (const auto& c : w.children)
        shownTexts(*c, out);
}

TEST(ServerOptionsTexts, NoPageShowsAKeyForItsText) {
    test::ServerOptionsFixture f(fixtureTable());
    const std::set<std::string> keys = screenKeys(f.folder.path());
    // A key the table lacks shows as the key itself.
    const std::set<std::string>& raw = keys;
    f.open();
    f.frame();
    // The general page, the server page, the bots page and the general page again.
    for (const std::uint32_t tab : {0u, 10159u, 12100u, 10160u}) {
        if (tab != 0 && f.find(tab))
            f.click(tab);
        f.frame();
        std::vector<std::string> texts;
        shownTexts(*f.options->mainWindow, texts);
        for (const std::string& t : texts) {
            EXPECT_EQ(raw.count(t), 0u) << "page " << tab << " shows the key " << t;
            EXPECT_EQ(t.find("%s"), std::string::npos) << t;
            EXPECT_EQ(t.find("%d"), std::string::npos) << t;
        }
    }
}

// The labels of the fixture's settings window fit where they are drawn: a
// check box's inside its box right of the tick (a narrow box wraps it a
// letter a line), an entry's left of its field; and every check box and
// limit says what it is.
TEST(ServerOptionsTexts, EveryLabelFitsItsControl) {
    qor::testdata::TempFolder folder;
    test::SoftwareTarget target(640, 480);
    std::unique_ptr<Font> font = Font::load(target.renderer, folder.path());
    ASSERT_TRUE(font);
    gui::Resources resources;
    resources.font = font.get();
    const gui::Painter painter(target.renderer, &resources, 1.0f, 0.0f, 0.0f);
    std::map<std::string, std::string> table;
    for (const auto& [key, text] : qor::testdata::fixtureTexts())
        table[lower(key)] = text;
    int checked = 0;
    std::function<void(const gui::WindowDesc&)> walk = [&](const gui::WindowDesc& d) {
        for (const gui::WindowDesc& c : d.children)
            walk(c);
        const bool box = d.type == gui::kCheckBox;
        const bool limit = d.id == 10134 || d.id == 10135;
        if (!box && !limit)
            return;
        ++checked;
        ASSERT_FALSE(d.text.empty()) << d.id << " has no label";
        const auto text = table.find(lower(d.text));
        ASSERT_NE(text, table.end()) << d.text;
        const int width = painter.textWidth(text->second, true); // the wider of the two fonts
        if (box) {
            EXPECT_LE(20 + width, d.width) << d.id << " " << text->second;
        } else {
            const auto* data = std::get_if<gui::EntryFieldData>(&d.data);
            ASSERT_TRUE(data);
            EXPECT_LE(2 + width + 4, d.width - data->second) << d.id << " " << text->second;
        }
    };
    walk(qor::testdata::serverOptionsWindow());
    EXPECT_EQ(checked, 6); // chat, the two limits and the three team switches
}

} // namespace
} // namespace qorsdl
