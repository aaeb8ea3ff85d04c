#include "qorcontent/packs/pack_editor.h"

#include "qorcontent/packs/pack_working.h"
#include "qorcontent/packs/tests/pack_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;
namespace fs = std::filesystem;

namespace {

bool sameTypes(const qor::things::ThingDb& a, const qor::things::ThingDb& b) {
    if (a.types.size() != b.types.size())
        return false;
    for (std::size_t i = 0; i < a.types.size(); ++i)
        if (a.types[i].name != b.types[i].name || a.types[i].lines != b.types[i].lines ||
            a.types[i].menuIcon != b.types[i].menuIcon)
            return false;
    return true;
}

std::u16string firstText(const qor::content::CsfFile& file, std::string_view label) {
    const qor::content::CsfLabel* found = qor::content::findCsfLabel(file, label);
    return found && !found->entries.empty() ? qor::content::csfText(found->entries.front()) : u"(none)";
}

} // namespace

TEST(PackWorking, SameAddressAndOneRebuildUntilTheNextChange) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::things::ThingDb* first = e.workingContent();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(sameTypes(*first, *e.stockThings));
    EXPECT_FALSE(e.thingsStale);
    EXPECT_TRUE(e.thingPatchMessages.empty());
    // A second query copies nothing: what the copy holds stays as it was.
    const std::string* line = &first->types[0].lines[0];
    EXPECT_EQ(e.workingContent(), first);
    EXPECT_EQ(&e.workingContent()->types[0].lines[0], line);

    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "99"), "");
    EXPECT_EQ(e.workingContent(), first);
    EXPECT_EQ(first->find("Barrel")->field("HEALTH"), "99");
    // Back to the stock lists: back to the stock types.
    e.removeThingEdit(0);
    EXPECT_EQ(e.workingContent(), first);
    EXPECT_TRUE(sameTypes(*first, *e.stockThings));

    ASSERT_EQ(e.addNewType("BigOgre", "Ogre"), "");
    ASSERT_EQ(e.setThingValue("BigOgre", "HEALTH", "90"), "");
    const qor::things::ThingType* big = e.workingContent()->find("BigOgre");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->field("HEALTH"), "90");
    EXPECT_EQ(big->menuIcon, e.stockThings->find("Ogre")->menuIcon);
    EXPECT_EQ(e.stockThings->find("BigOgre"), nullptr);
}

TEST(PackWorking, WhatTheApplierRefusesIsAMessageOfTheLastRebuild) {
    OpenedGame g;
    PackEditor& e = g.editor;
    // Recorded without the checks (as a loaded pack may hold them).
    e.thingEdits.push_back({"Nobody", "HEALTH", "5"});
    e.thingEdits.push_back({"Barrel", "HEALTH", std::string(300, '1')});
    e.thingsStale = true;
    ASSERT_NE(e.workingContent(), nullptr);
    ASSERT_EQ(e.thingPatchMessages.size(), 2u);
    EXPECT_EQ(e.thingPatchMessages[0].rfind("Nobody: thing.bin has no such type", 0), 0u) << e.thingPatchMessages[0];
    EXPECT_EQ(e.thingPatchMessages[1].rfind("Barrel.HEALTH: ", 0), 0u) << e.thingPatchMessages[1];
    e.thingEdits.clear();
    e.thingsStale = true;
    e.workingContent();
    EXPECT_TRUE(e.thingPatchMessages.empty());
}

TEST(PackWorking, WithoutThingBinThereIsNoWorkingCopy) {
    qor::testdata::TempFolder game;
    pack_test::writePackGame(game);
    fs::remove(game / "thing.bin");
    fs::remove(game / "qor.csf");
    PackEditor e;
    e.openGame(game.path());
    e.thingPatchMessages = {"kept"};
    e.thingEdits.push_back({"Barrel", "HEALTH", "5"});
    EXPECT_EQ(e.workingContent(), nullptr);
    EXPECT_EQ(e.workingContent(), nullptr);
    EXPECT_EQ(e.thingPatchMessages, std::vector<std::string>{"kept"});
    EXPECT_EQ(e.workingStringTable(), nullptr);
}

TEST(PackWorking, StringTableShowsWhatTheGameReadsFromTheSavedPatch) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::content::CsfFile* working = e.workingStringTable();
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(*working, *e.stockStrings);

    // A text ending in blanks is read back without them; one beginning with
    // blanks keeps them; a backslash and n stay two characters.
    ASSERT_EQ(e.setTexts("GUI:Ok", {u"Fine  "}, std::nullopt), "");
    ASSERT_EQ(e.setTexts("New:Label", {u"  indented \\n"}, std::string("new.wav")), "");
    ASSERT_EQ(e.setTexts("Msg:Two", {u"Uno %d", u"Dos %d", u"Tres %d"}, std::nullopt), "");
    e.takeAwayLabel("Inv:Text");
    // Checked by the applier, not by the editor: taking away a label the
    // table lacks is refused there (the Problems list says so).
    e.takeAwayLabel("No:Such");
    EXPECT_EQ(e.workingStringTable(), working);
    EXPECT_EQ(firstText(*working, "GUI:Ok"), u"Fine");
    EXPECT_EQ(firstText(*working, "New:Label"), u"  indented \\n");
    EXPECT_EQ(qor::content::findCsfLabel(*working, "New:Label")->entries[0].speech, "new.wav");
    const qor::content::CsfLabel* two = qor::content::findCsfLabel(*working, "Msg:Two");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->entries.size(), 3u);
    EXPECT_EQ(qor::content::csfText(two->entries[2]), u"Tres %d");
    EXPECT_EQ(qor::content::findCsfLabel(*working, "Inv:Text"), nullptr);
    EXPECT_FALSE(e.stringsStale);

    while (!e.stringEdits.empty())
        e.removeStringEdit(0);
    EXPECT_EQ(*e.workingStringTable(), *e.stockStrings);
}

TEST(PackWorking, StringEditsAsPatchLines) {
    using qor::content::StringPatchOp;
    const std::vector<StringEdit> edits = {
        {"A", {u"one", u"two"}, std::string("a.wav")},
        {"B", {}, std::string("ignored.wav")},
        {"C", {u"three"}, std::nullopt},
    };
    const std::vector<qor::content::StringPatchLine> expected = {
        {"A", StringPatchOp::Set, u"one"}, {"A", StringPatchOp::Append, u"two"}, {"A", StringPatchOp::Speech, u"a.wav"},
        {"B", StringPatchOp::Remove, u""}, {"C", StringPatchOp::Set, u"three"},
    };
    EXPECT_EQ(stringPatchLines(edits), expected);
}
