#include "qorcontent/packs/pack_editor.h"

#include "qorcontent/packs/tests/pack_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;

TEST(PackTexts, RefusalsAreTheGamesRulesInSentences) {
    OpenedGame g;
    PackEditor& e = g.editor;
    struct Case {
        std::string label;
        std::vector<std::u16string> texts;
        std::optional<std::string> speech;
        std::string message;
    };
    const std::u16string longest(10239, u'a');
    const Case cases[] = {
        {"", {u"x"}, {}, "no label"},
        {std::string(49, 'L'), {u"x"}, {}, "a label is at most 48 characters (this one is 49)"},
        {"Two words", {u"x"}, {}, "a label is printable ASCII without blanks"},
        {"GUI:Ok", {longest + u"a"}, {}, "a text is at most 10,239 characters (this one is 10240)"},
        {"Inv:Text",
         {u"a\uFFFF"},
         {},
         "this label's texts are stored inverted: U+FFFF would become the end of the text"},
        {"Msg:Found", {u"Found %s and %n"}, {}, "%n isn't allowed in a text."},
        {"New:Label",
         {u"%d coins"},
         {},
         "This text can't hold printf codes (a % other than %%): the game would read past its arguments."},
        {"GUI:Ok",
         {u"Ok %s"},
         {},
         "This text can't hold printf codes (a % other than %%): the game would read past its arguments."},
        {"Msg:Found",
         {u"%d then %s"},
         {},
         "The text must keep the game's own printf codes, in order: %s %d (the game fills them in)."},
        {"Msg:Found",
         {u"Found %s"},
         {},
         "The text must keep the game's own printf codes, in order: %s %d (the game fills them in)."},
        // Every text is held to the first stock text only.
        {"Msg:Two",
         {u"A %d", u"B"},
         {},
         "The text must keep the game's own printf codes, in order: %d (the game fills them in)."},
        {"Msg:Mixed",
         {u"A %d", u"B %s"},
         {},
         "The text must keep the game's own printf codes, in order: %d (the game fills them in)."},
        {"Say:Hello", {u"Hi"}, std::string("caf\xC3\xA9"), "a speech file's name is plain ASCII"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.setTexts(c.label, c.texts, c.speech), c.message) << c.label;
        EXPECT_TRUE(e.stringEdits.empty());
        EXPECT_FALSE(e.dirty);
    }
    const Case accepted[] = {
        {"GUI:Ok", {longest}, {}, ""},
        {"New:Label", {u"100%% sure"}, {}, ""},
        {"Msg:Two", {u"A %d", u"B %d", u"C %d"}, {}, ""},
        {"Msg:Mixed", {u"A %d", u"B %d"}, {}, ""},
        {"Inv:Text", {u"Front"}, {}, ""},
        {"Say:Hello", {u"Hi"}, std::string("hi there.wav"), ""},
    };
    for (const Case& c : accepted)
        EXPECT_EQ(e.setTexts(c.label, c.texts, c.speech), "") << c.label;
    EXPECT_EQ(e.stringEdits.size(), 6u);
}

TEST(PackTexts, AtMost255TextsALabel) {
    OpenedGame g;
    PackEditor& e = g.editor;
    std::vector<std::u16string> texts(255, u"x");
    EXPECT_EQ(e.setTexts("New:Many", texts, std::nullopt), "");
    texts.push_back(u"x");
    EXPECT_EQ(e.setTexts("New:Many", texts, std::nullopt), "A label has at most 255 texts.");
    ASSERT_EQ(e.stringEdits.size(), 1u);
    EXPECT_EQ(e.stringEdits[0].texts.size(), 255u);
    // The working table holds them all, as the game would.
    const qor::content::CsfLabel* label = qor::content::findCsfLabel(*e.workingStringTable(), "New:Many");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->entries.size(), 255u);
}

TEST(PackTexts, StockTextsTakeTheEditOutAndLaterLabelsGoLast) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.setTexts("FOO", {u"first"}, std::nullopt), "");
    ASSERT_EQ(e.setTexts("GUI:Ok", {u"Fine"}, std::nullopt), "");
    ASSERT_EQ(e.setTexts("foo", {u"second"}, std::nullopt), "");
    ASSERT_EQ(e.stringEdits.size(), 2u);
    EXPECT_EQ(e.stringEdits[1].label, "foo");
    EXPECT_EQ(e.stringEdits[1].texts, std::vector<std::u16string>{u"second"});

    e.dirty = false;
    e.stringsStale = false;
    // The stock texts, in any letter case of the label, with or without the
    // stock speech file: no edit, yet the pack is unsaved.
    EXPECT_EQ(e.setTexts("gui:ok", {u"Ok"}, std::nullopt), "");
    EXPECT_EQ(e.stringEdits.size(), 1u);
    EXPECT_TRUE(e.dirty);
    EXPECT_TRUE(e.stringsStale);
    EXPECT_EQ(e.setTexts("Say:Hello", {u"Hello"}, std::string("hello")), "");
    EXPECT_EQ(e.setTexts("Msg:Two", {u"One %d", u"Two %d"}, std::nullopt), "");
    EXPECT_EQ(e.stringEdits.size(), 1u);
    // Another speech file, or one text fewer, is a change.
    EXPECT_EQ(e.setTexts("Say:Hello", {u"Hello"}, std::string("Hello")), "");
    EXPECT_EQ(e.setTexts("Msg:Two", {u"One %d"}, std::nullopt), "");
    EXPECT_EQ(e.stringEdits.size(), 3u);
    // No texts takes the label's edit out.
    EXPECT_EQ(e.setTexts("MSG:TWO", {}, std::nullopt), "");
    EXPECT_EQ(e.stringEdits.size(), 2u);
    EXPECT_EQ(e.findStringEdit("Msg:Two"), nullptr);
}

TEST(PackTexts, SoundFilesReplaceTheirNameInAnyCase) {
    PackEditor e;
    e.setSoundFile(0, "Swing", "/a.wav");
    e.setSoundFile(1, "SWING", "/b.wav");
    e.setSoundFile(0, "swing", "/c.wav");
    e.setSoundFile(9, "Swing", "/d.wav");
    ASSERT_EQ(e.soundFiles.size(), 2u);
    EXPECT_EQ(e.soundFiles[1].name, "swing");
    EXPECT_EQ(e.soundFiles[1].file, "/c.wav");
    EXPECT_FALSE(e.soundFiles[1].inPack);
    EXPECT_TRUE(e.dirty);
    e.setSoundFile(0, "SWING", {});
    EXPECT_EQ(e.findSoundFile(0, "Swing"), nullptr);
    EXPECT_EQ(e.changeCount(), 2u);
}

TEST(PackTexts, NewTypeMadeLikeAnotherStaysUntilThatOneGoes) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.addNewType("Base", "Ogre"), "");
    ASSERT_EQ(e.addNewType("Child", "Base"), "");
    ASSERT_EQ(e.setThingValue("Base", "HEALTH", "70"), "");
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "70"), "");
    // The type made like it stands later in the list.
    e.dirty = false;
    e.thingsStale = false;
    EXPECT_EQ(e.removeNewType("Base"), "Child is made like it: take that one out first.");
    EXPECT_EQ(e.newTypes.size(), 2u);
    EXPECT_EQ(e.thingEdits.size(), 2u);
    EXPECT_FALSE(e.dirty || e.thingsStale);
    EXPECT_EQ(e.removeNewType("Barrel"), "Barrel isn't a type the pack adds.");
    EXPECT_EQ(e.removeNewType("child"), "child isn't a type the pack adds.");
    EXPECT_EQ(e.removeNewType("Child"), "");
    EXPECT_EQ(e.removeNewType("Base"), "");
    EXPECT_TRUE(e.newTypes.empty());
    ASSERT_EQ(e.thingEdits.size(), 1u);
    EXPECT_EQ(e.thingEdits[0].type, "Barrel");
    EXPECT_TRUE(e.dirty && e.thingsStale);
    EXPECT_EQ(e.workingContent()->find("Base"), nullptr);
}
