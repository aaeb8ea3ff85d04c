#include "mapedit/base/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qor::mapedit {
namespace {

Command command(std::string id, std::string label, std::string menu, const char* chord = "") {
    Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.menu = std::move(menu);
    c.defaultChord = parseChord(chord).value();
    c.action = [] {};
    return c;
}

std::vector<std::string> ids(const std::vector<const Command*>& commands) {
    std::vector<std::string> out;
    for (const Command* c : commands)
        out.push_back(c->id);
    return out;
}

// A command's palette score for lower-case query words, summed from the word
// scores against its palette texts as the palette ranks it.
std::optional<int> paletteScore(const Command& command, const std::vector<std::string>& words) {
    if (!command.action)
        return std::nullopt;
    return CommandRegistry::scoreTexts(CommandRegistry::paletteTextOf(command), words);
}

// The editor's first few commands, in the order it registers them.
CommandRegistry fileAndEdit() {
    CommandRegistry r;
    r.add(command("file.save", "Save", "File", "Ctrl+S"));
    r.add(command("file.saveAs", "Save As...", "File", "Ctrl+Shift+S"));
    r.add(command("edit.undo", "Undo", "Edit", "Ctrl+Z"));
    r.add(command("edit.redo", "Redo", "Edit", "Ctrl+Y"));
    r.add(command("view.zoomIn", "Zoom In", "View", "Ctrl+K"));
    return r;
}

TEST(CommandRegistry, AddReplacesInPlaceAndRunHonoursTheTests) {
    CommandRegistry r = fileAndEdit();
    int runs = 0;
    bool allowed = false;
    Command wrapped = command("file.saveAs", "Save Copy", "File");
    wrapped.action = [&] { ++runs; };
    wrapped.enabledTest = [&] { return allowed; };
    r.add(std::move(wrapped));
    ASSERT_EQ(r.commands().size(), 5u);
    EXPECT_EQ(r.commands()[1].label, "Save Copy");
    EXPECT_EQ(ids(r.search("copy")), std::vector<std::string>{"file.saveAs"}) << "the palette sees the new label";
    EXPECT_TRUE(r.shortcut("file.saveAs").empty()) << "the replacement's default holds";

    EXPECT_FALSE(r.run("file.saveAs"));
    allowed = true;
    EXPECT_TRUE(r.run("file.saveAs"));
    EXPECT_EQ(runs, 1);

    r.add(Command{"help.about", "About", "Help", {}, "", {}, [] { return true; }, {}});
    EXPECT_FALSE(r.enabled("help.about")) << "no action: never enabled";
    EXPECT_FALSE(r.run("help.about"));
    EXPECT_FALSE(r.run("no.such"));
    EXPECT_TRUE(r.shortcut("no.such").empty());
}

TEST(CommandRegistry, ByShortcutFindsTheFirstRegisteredIgnoringKeyCase) {
    CommandRegistry r = fileAndEdit();
    r.add(command("view.zoomOut", "Zoom Out", "View", "Ctrl+K"));
    const Command* found = r.byShortcut(Chord{true, false, false, "k"});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, "view.zoomIn");
    EXPECT_EQ(r.byShortcut(Chord{true, false, false, ""}), nullptr);
    EXPECT_EQ(r.byShortcut(Chord{false, false, false, "K"}), nullptr);

    // Removing the first one's shortcut lets the second one answer.
    r.setShortcut("view.zoomIn", Chord{});
    ASSERT_NE(r.byShortcut(Chord{true, false, false, "K"}), nullptr);
    EXPECT_EQ(r.byShortcut(Chord{true, false, false, "K"})->id, "view.zoomOut");
}

TEST(CommandRegistry, ConflictsListEachPairOnceEarlierFirst) {
    CommandRegistry r = fileAndEdit();
    r.add(command("view.zoomOut", "Zoom Out", "View", "ctrl+k"));
    r.add(command("help.keys", "Keys", "Help"));
    r.add(command("help.about", "About", "Help"));
    r.setShortcut("file.save", *parseChord("Ctrl+Z"));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.conflicts(), (Pairs{{"file.save", "edit.undo"}, {"view.zoomIn", "view.zoomOut"}}))
        << "two commands without a shortcut are no conflict";
}

TEST(CommandRegistry, SetShortcutKeepsOnlyRealOverridesInTheText) {
    CommandRegistry r = fileAndEdit();
    r.setShortcut("edit.undo", *parseChord("Alt+Backspace"));
    r.setShortcut("file.save", *parseChord("ctrl+s")); // the default, in other letters
    EXPECT_EQ(r.overridesText(), "edit.undo=Alt+Backspace\n");

    r.setShortcut("edit.undo", *parseChord("Ctrl+Z"));
    EXPECT_EQ(r.overridesText(), "") << "setting the default removes the override";

    r.setShortcut("file.save", Chord{});
    EXPECT_EQ(r.overridesText(), "file.save=\n");
    EXPECT_TRUE(r.shortcut("file.save").empty());
    EXPECT_EQ(r.byShortcut(*parseChord("Ctrl+S")), nullptr);

    r.add(command("help.about", "About", "Help"));
    r.setShortcut("help.about", Chord{});
    r.setShortcut("no.such", *parseChord("F1"));
    EXPECT_EQ(r.overridesText(), "file.save=\n") << "an empty chord on a command without a default stores nothing";

    r.resetShortcut("file.save");
    EXPECT_EQ(formatChord(r.shortcut("file.save")), "Ctrl+S");
    r.setShortcut("edit.redo", *parseChord("F2"));
    r.setShortcut("edit.undo", *parseChord("F3"));
    r.resetAllShortcuts();
    EXPECT_TRUE(r.overrides().empty());
}

TEST(CommandRegistry, LoadOverridesSkipsWhatItCannotUse) {
    CommandRegistry r = fileAndEdit();
    r.loadOverrides(
        "edit.undo=Alt+Backspace\r\n"
        "no.such=F5\n"
        "edit.redo=Meta+Y\n"
        "\n"
        "file.save");
    EXPECT_EQ(r.overridesText(), "edit.undo=Alt+Backspace\n");

    // A later line for the same id wins; one equal to the default is kept.
    r.loadOverrides(" view.zoomIn =F9\nview.zoomIn=Ctrl+K\n");
    EXPECT_EQ(r.overridesText(), "edit.undo=Alt+Backspace\nview.zoomIn=Ctrl+K\n");
}

TEST(CommandRegistry, OverridesTextReadsBackAsTheSameOverrides) {
    CommandRegistry r = fileAndEdit();
    r.setShortcut("view.zoomIn", *parseChord("Ctrl+Shift++"));
    r.setShortcut("file.save", Chord{});
    r.setShortcut("edit.undo", *parseChord("Ctrl + Alt + left"));
    CommandRegistry back = fileAndEdit();
    back.loadOverrides(r.overridesText());
    EXPECT_EQ(back.overridesText(), r.overridesText());
}

TEST(RepeatsWhenHeld, NudgesZoomsUndoAndRedoOnly) {
    for (const char* id :
         {"edit.nudgeLeft", "edit.nudgeUpFar", "view.zoomIn", "view.zoomOut", "edit.undo", "edit.redo"})
        EXPECT_TRUE(repeatsWhenHeld(id)) << id;
    for (const char* id : {"file.save", "edit.undoAll", "edit.nudg", "view.zoo", "select.all", ""})
        EXPECT_FALSE(repeatsWhenHeld(id)) << id;
}

TEST(WordScore, Table) {
    struct Case {
        const char* text;
        const char* word;
        int score;
    } const cases[] = {
        {"save as...", "", 4},
        {"", "s", 0},
        {"save as...", "save", 4},
        {"base as", "as", 2}, // first inside "base", not at "as"
        {"file: save file.save", "save", 3},
        {"edit: undo edit.undo", "undo", 3},
        {"zoom in", "oom", 2},
        {"file: save file.save", "as", 1},
        {"file: save file.save", "zzz", 0},
        {"sa", "save", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        EXPECT_EQ(wordScore(c.text, c.word), c.score);
    }
}

TEST(PaletteSearch, RanksByScoreAndKeepsRegistrationOrderAmongEquals) {
    CommandRegistry r = fileAndEdit();
    Command noAction = command("file.saveAll", "Save All", "File");
    noAction.action = nullptr;
    r.add(std::move(noAction));
    Command disabled = command("edit.saveSelection", "Save Selection", "Edit");
    disabled.enabledTest = [] { return false; };
    r.add(std::move(disabled));

    EXPECT_EQ(ids(r.search("")), (std::vector<std::string>{"file.save", "file.saveAs", "edit.undo", "edit.redo",
                                                           "view.zoomIn", "edit.saveSelection"}));
    EXPECT_EQ(ids(r.search("  \t")), ids(r.search("")));

    EXPECT_EQ(ids(r.search("save")), (std::vector<std::string>{"file.save", "file.saveAs", "edit.saveSelection"}));
    EXPECT_EQ(paletteScore(*r.find("file.save"), {"save"}), 8);
    EXPECT_EQ(paletteScore(*r.find("file.saveAs"), {"save"}), 8);
    EXPECT_EQ(ids(r.search("SAVE")), ids(r.search("save")));

    EXPECT_EQ(paletteScore(*r.find("file.saveAs"), {"sa", "as"}), 14);
    EXPECT_EQ(paletteScore(*r.find("file.save"), {"sa", "as"}), 9);
    EXPECT_EQ(ids(r.search("sa as")).front(), "file.saveAs");

    EXPECT_TRUE(r.search("zzz").empty());
    EXPECT_EQ(paletteScore(*r.find("file.saveAll"), {}), std::nullopt);
}

} // namespace
} // namespace qor::mapedit
