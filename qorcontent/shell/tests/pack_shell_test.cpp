// The shell over the fixture game folder: opening it, the Changes and
// Problems lists, the content pack commands and the quit question.
#include "qorcontent/shell/shell.h"

#include "qor/core/files.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace videotools::gui;
using videotools::content::NewType;
using videotools::content::SoundFile;
using videotools::content::StringEdit;
using videotools::content::ThingEdit;

bool has(const std::deque<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class PackShell : public testing::Test {
protected:
    static void SetUpTestSuite() {
        game = new qor::testdata::TempFolder("qor-pack-shell");
        qor::testdata::writeFixtureGame(*game / "game");
    }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("shell", 1280, 720, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
    }
    void TearDown() override {
        shell.reset();
        host.shutdown();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // A shell on the folder (the fixture's game by default), opened.
    void open(fs::path folder = {}, std::string packId = {}) {
        Settings s;
        s.gameDir = (folder.empty() ? *game / "game" : folder).string();
        s.modsDir = (mods / "").string();
        s.modsDir.pop_back();
        s.packId = std::move(packId);
        shell = std::make_unique<Shell>(window, renderer, host, fs::path(), s, true);
        shell->openGame();
    }
    void frame() {
        host.newFrame();
        shell->frame(1.0 / 60);
        SDL_RenderClear(renderer);
        host.render();
    }
    std::vector<ChangeRow> changes() {
        std::vector<ChangeRow> rows;
        shell->collectChanges(rows);
        return rows;
    }
    std::vector<ProblemRow> problems() {
        std::vector<ProblemRow> rows;
        shell->collectProblems(rows);
        return rows;
    }
    const ChangeRow* row(const std::vector<ChangeRow>& rows, const std::string& change) {
        for (const ChangeRow& r : rows)
            if (r.change == change)
                return &r;
        return nullptr;
    }
    videotools::content::PackEditor& pack() { return shell->workspace->pack; }

    static qor::testdata::TempFolder* game;
    qor::testdata::TempFolder dir{"qor-pack-shell-run"};
    fs::path mods = dir / "mods";
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<Shell> shell;
};

qor::testdata::TempFolder* PackShell::game = nullptr;

// A folder that isn't there says so and opens nothing; the game folder
// opened after it opens whole.
TEST_F(PackShell, AFolderThatIsntThereSaysSo) {
    const fs::path nowhere = dir / "no-such-folder";
    open(nowhere);
    const std::string said = "There's no folder " + nowhere.string() +
                             ": nothing was opened. Type the folder of the game (the one with thing.bin and "
                             "video.bag) at the top, or pick it";
    EXPECT_EQ(shell->session.statusText, said);
    EXPECT_EQ(shell->session.problemText, said);
    EXPECT_EQ(shell->workspace->index.recordCount(), 0u);
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", (*game / "game").string().c_str());
    EXPECT_TRUE(shell->openGame());
    EXPECT_GT(shell->workspace->index.recordCount(), 100u);
}

// A video.bag or Audio.bag cut short opens, and is counted and listed
// among the broken files with what it loses.
TEST_F(PackShell, CutBagsAreAmongTheBrokenFiles) {
    const fs::path copy = dir / "cut";
    fs::copy(*game / "game", copy, fs::copy_options::recursive);
    fs::resize_file(copy / "video.bag", fs::file_size(copy / "video.bag") / 2);
    fs::resize_file(copy / "Audio.bag", fs::file_size(copy / "Audio.bag") / 2);
    open(copy);
    EXPECT_TRUE(shell->session.statusText.ends_with(" records, 2 files missing or broken (see Problems)"))
        << shell->session.statusText;
    EXPECT_TRUE(shell->session.bagOpen());
    const auto rows = problems();
    const auto listed = [&](const std::string& start) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const ProblemRow& p) { return p.error && p.text.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(listed((copy / "video.bag").string() + ": cut short: video.idx reaches byte "));
    EXPECT_TRUE(listed((copy / "Audio.bag").string() + ": cut short: Audio.idx has "));
}

TEST_F(PackShell, OpeningTheFixtureCountsItsRecordsAndNamesWhatIsMissing) {
    open();
    const std::string folder = (*game / "game").string();
    EXPECT_EQ(shell->session.statusText,
              "Opened " + folder + ": " + std::to_string(shell->workspace->index.recordCount()) + " records");
    EXPECT_GT(shell->workspace->index.recordCount(), 100u);
    EXPECT_TRUE(shell->session.bagOpen());
    EXPECT_TRUE(shell->workspace->mapUsage.valid());
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(problems().empty());
    EXPECT_TRUE(shell->mayQuit());

    // A copy without soundset.bin (gamedata.bin would also take the keys
    // that decipher the other tables).
    const fs::path copy = dir / "copy";
    fs::copy(*game / "game", copy, fs::copy_options::recursive);
    fs::remove(copy / "soundset.bin");
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", copy.string().c_str());
    shell->askThenOpenGame();
    const std::string missing = (copy / "soundset.bin").string() + ": not found";
    EXPECT_TRUE(shell->session.statusText.ends_with(": " + std::to_string(shell->workspace->index.recordCount()) +
                                                    " records, 1 files missing or broken (see Problems)"))
        << shell->session.statusText;
    EXPECT_TRUE(has(shell->session.messages, missing));
    const auto rows = problems();
    EXPECT_TRUE(
        std::any_of(rows.begin(), rows.end(), [&](const ProblemRow& p) { return p.error && p.text == missing; }));

    // A copy without gamedata.bin: the tables' keys are confirmed by it, so
    // the four enciphered tables can't be read either. Each table that isn't
    // read counts, whatever kept it from being read: five in all.
    const fs::path keyless = dir / "keyless";
    fs::copy(*game / "game", keyless, fs::copy_options::recursive);
    fs::remove(keyless / "gamedata.bin");
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", keyless.string().c_str());
    shell->openGame();
    EXPECT_TRUE(shell->session.statusText.ends_with(" records, 5 files missing or broken (see Problems)"))
        << shell->session.statusText;
    EXPECT_TRUE(has(shell->session.messages, (keyless / "gamedata.bin").string() + ": not found"));
    for (const char* table : {"thing.bin", "modifier.bin", "monster.bin", "soundset.bin"}) {
        const auto& status = shell->workspace->files.status;
        const auto entry =
            std::find_if(status.begin(), status.end(), [&](const auto& s) { return s.path.filename() == table; });
        ASSERT_NE(entry, status.end()) << table;
        EXPECT_FALSE(entry->loaded) << table;
        EXPECT_EQ(entry->error.rfind("stock key table not found: ", 0), 0u) << table << ": " << entry->error;
    }
    EXPECT_TRUE(shell->workspace->files.strings) << "qor.csf is not enciphered";

    // A folder without video.bag: the images can't open, the rest goes on.
    fs::remove(copy / "video.bag");
    std::snprintf(shell->gameFolderText.data(), shell->gameFolderText.size(), "%s", copy.string().c_str());
    shell->openGame();
    const auto rows2 = problems();
    ASSERT_FALSE(rows2.empty());
    EXPECT_EQ(rows2.front().text.rfind("Can't open the game's video.bag: ", 0), 0u);
    EXPECT_TRUE(rows2.front().text.ends_with(" (set the game folder at the top and press Open)"));
}

TEST_F(PackShell, ChangesSayWhatChangedFromWhatAndHowFarItReaches) {
    open();
    auto& p = pack();
    const std::u16string hundred(100, u'x');
    std::u16string accented(59, u'a');
    accented += u"\u00e9\u00e9"; // bytes 60 and 61 are one character
    p.stringEdits.push_back({"Long", {hundred}, {}});
    p.stringEdits.push_back({"Three", {u"a", u"b", u"c"}, {}});
    p.stringEdits.push_back({"Gone", {}, {}});
    p.stringEdits.push_back({"Cut", {accented}, {}});
    p.newTypes.push_back({"Wolf2", "Wolf"});
    p.thingEdits.push_back({"Wolf2", "SPEED", "6"});
    p.thingEdits.push_back({"Wolf", "SPEED", "8"});
    p.thingEdits.push_back({"Wolf", "NOTAKEY", std::nullopt});
    ASSERT_TRUE(p.setTableValue(1, "", "Wolf", "HEALTH", 0, "60"));
    p.soundFiles.push_back({1, "Intro", "/x/intro.wav", false});
    p.soundFiles.push_back({0, "Step", {}, false});
    shell->session.bag->inserts[2] = {1, 2, 3};
    shell->session.bag->inserts[99999] = {1};

    const auto rows = changes();
    struct Want {
        std::string change, what, reach;
    };
    const std::vector<Want> wants = {
        {"qor.csf  Long", "\"" + std::string(60, 'x') + "\"", "server, shown by clients"},
        {"qor.csf  Three", "\"a\" (+2 more)", "server, shown by clients"},
        {"qor.csf  Gone", "removed", "server, shown by clients"},
        {"qor.csf  Cut", "\"" + std::string(59, 'a') + "\"", "server, shown by clients"},
        {"dialog\\Intro.wav", "from /x/intro.wav", "client-visible"},
        {"audio\\Step.wav", "taken out of the pack", "client-visible"},
        {"thing.bin  new type Wolf2", "made like Wolf", "structural"},
        {"thing.bin  Wolf2.SPEED", "(new type) -> 6", "structural"},
        {"thing.bin  Wolf.SPEED", "4 -> 8",
         pack().thingEditScope(p.thingEdits[1]) == videotools::content::Scope::serverOnly
             ? "server-only"
             : std::string(videotools::content::scopeName(pack().thingEditScope(p.thingEdits[1])))},
        {"thing.bin  Wolf.NOTAKEY", "(none) -> removed", "server-only"},
        {"monster.bin  Wolf.HEALTH", "40 -> 60", std::string(videotools::content::scopeName(p.tableEdits[0].scope()))},
        {"video.bag #2  img2.pcx", "image replaced", "client-visible"},
        {"video.bag #99999  ", "image replaced", "client-visible"},
    };
    ASSERT_EQ(rows.size(), wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        EXPECT_EQ(rows[i].change.substr(0, wants[i].change.size()), wants[i].change) << i;
        EXPECT_EQ(rows[i].what, wants[i].what) << rows[i].change;
        EXPECT_EQ(rows[i].reach, wants[i].reach) << rows[i].change;
    }

    // A table change and two lines of one type: each record once.
    const auto records = shell->changedRecords();
    const auto wolf = shell->workspace->index.find(videotools::content::RecordKind::Type, "Wolf");
    ASSERT_TRUE(wolf);
    EXPECT_EQ(std::count(records.begin(), records.end(), *wolf), 1);

    // Reverting the bag row drops that image only and the image list is
    // computed again; running it again finds nothing and does nothing.
    shell->images.filterKey = "other";
    const ChangeRow* bagRow = row(rows, "video.bag #99999  ");
    ASSERT_NE(bagRow, nullptr);
    bagRow->revert();
    EXPECT_EQ(shell->session.pendingBagEdits(), 1u);
    EXPECT_EQ(shell->images.filterKey, std::string(1, '\x01'));
    const std::size_t before = p.changeCount();
    rows[1].revert(); // "Three"
    rows[1].revert();
    bagRow->revert();
    EXPECT_EQ(p.changeCount(), before - 1);
    EXPECT_EQ(shell->session.pendingBagEdits(), 1u);

    // A record the tree doesn't have: nothing happens.
    rows[2].open(); // the label "Gone"
    EXPECT_FALSE(shell->workspace->selection);
    // Opening selects the record and brings "Record" forward.
    rows[8].open(); // Wolf.SPEED
    EXPECT_EQ(shell->workspace->selection, wolf);
    // The new type isn't in the tree until the next frame's sync.
    frame();
    EXPECT_TRUE(shell->workspace->index.find(videotools::content::RecordKind::Type, "Wolf2"));

    // Taking out a new type others are made like is refused in the popup.
    p.newTypes.push_back({"Wolf3", "Wolf2"});
    const auto rows2 = changes();
    row(rows2, "thing.bin  new type Wolf2")->revert();
    EXPECT_EQ(shell->session.problemText, "Wolf3 is made like it: take that one out first.");
}

TEST_F(PackShell, ProblemsOfLinesAndTableFields) {
    open();
    auto& p = pack();
    p.thingEdits.push_back({"NoSuchType", "NOTAKEY", "1"});
    p.newTypes.push_back({"Wolf2", "Wolf"});
    p.thingEdits.push_back({"Wolf2", "CLASS", "MONSTER"});
    p.thingEdits.push_back({"Wolf", "SPEED", std::nullopt});
    p.tableEdits.push_back({3, "WEAPON_DEFINITIONS", "Sword", "NOKEY", 0, "1"});
    p.tableEdits.push_back({0, "", "", "NoRuleOfThisName", 0, "1"});
    p.tableEdits.push_back({2, "", "Set", "NOKEY", 0, "1"});
    std::vector<std::string> texts;
    for (const ProblemRow& r : problems())
        texts.push_back(std::string(r.error ? "E " : "W ") + r.text);
    const auto count = [&](const std::string& part) {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("E thing.bin has no type NoSuchType (a new one is added with New type like this...)"), 1);
    EXPECT_EQ(count("NoSuchType.NOTAKEY"), 0);
    EXPECT_EQ(count("every player needs this pack"), 0);
    EXPECT_EQ(count("Wolf.SPEED"), 0);
    EXPECT_EQ(count("W The pack adds 1 object types"), 1);
    EXPECT_EQ(count("E modifier.bin: WEAPON_DEFINITIONS/Sword.NOKEY has no such key"), 1);
    EXPECT_EQ(count("W NoRuleOfThisName: nothing in the game reads this name (only a game-mode mod could)"), 1);
    EXPECT_EQ(count("E soundset.bin: Set.NOKEY has no such key (the game stops reading the file there)"), 1);

    // The stamp of the HD pack: fine when unstamped or stamped for this idx.
    shell->session.newPack();
    EXPECT_EQ(count("HD pack was made"), 0);
    shell->session.pack->indexCrc = 0;
    auto rows = problems();
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(), [](const ProblemRow& r) {
        return r.text.starts_with("The HD pack was made for another video.idx");
    }));
    shell->session.pack->indexCrc = shell->session.gameIdxCrc ^ 1;
    rows = problems();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text,
              "The HD pack was made for another video.idx: QoR Core won't use it with this one "
              "until it's stamped for it (Save pack as...).");
}

// The status line of an open pack follows its count as changes are made,
// until another line takes its place.
TEST_F(PackShell, ThePacksStatusLineFollowsItsChanges) {
    fs::create_directories(mods / "live" / "content");
    open();
    shell->choosePack("live");
    const std::string folder = (mods / "live" / "content").string();
    EXPECT_EQ(shell->session.statusText, "Content pack live: 0 changes (" + folder + ")");
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    frame();
    EXPECT_EQ(shell->session.statusText, "Content pack live: 1 changes (" + folder + ")");
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "SPEED", 0, "3"));
    frame();
    EXPECT_EQ(shell->session.statusText, "Content pack live: 2 changes (" + folder + ")");
    shell->savePack();
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "ARMOR", 0, "4"));
    frame();
    EXPECT_EQ(shell->session.statusText, "Saved content pack live: 2 changes in " + folder);
}

TEST_F(PackShell, ContentPacksOpenByNameAndAPlainNameOnly) {
    fs::create_directories(mods / "p1" / "content");
    open({}, "p1");
    EXPECT_TRUE(
        has(shell->session.messages, "Content pack p1: 0 changes (" + (mods / "p1" / "content").string() + ")"));
    { std::ofstream(mods / "p1" / "content" / "monster.patch") << "Ogre\nHEALTH 60\nEND\n"; }
    shell->openGame();
    EXPECT_EQ(pack().changeCount(), 1u);
    EXPECT_TRUE(has(shell->session.messages, "Content pack p1: 1 changes ("));

    { std::ofstream(mods / "p1" / "content" / "thing.patch") << "this is no patch\n"; }
    shell->openContentPack("p1");
    ASSERT_FALSE(shell->packErrors.empty());
    EXPECT_EQ(shell->packErrors.front().rfind("content pack p1: ", 0), 0u);
    EXPECT_TRUE(has(shell->session.messages, shell->packErrors.front()));
    const auto rows = problems();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const ProblemRow& r) { return r.error && r.text == shell->packErrors.front(); }));

    for (const std::string bad : {"../x", "a/b", "/abs", ".."}) {
        shell->openContentPack(bad);
        EXPECT_EQ(shell->session.problemText, "Not a content pack name: " + bad);
    }
    EXPECT_EQ(pack().name, "p1"); // still the pack open before
    shell->settings.packId = "../x";
    shell->openGame();
    EXPECT_TRUE(pack().folder.empty());
    shell->savePack(); // no pack: asks for a new one instead
    EXPECT_TRUE(shell->newPackRequest);
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(mods / ".." / "x"));
}

TEST_F(PackShell, ANewPackTakesEveryKindOfChangeAndSavesWhenAsked) {
    open();
    auto& p = pack();
    ASSERT_EQ(p.addNewType("Wolf2", "Wolf"), "");
    ASSERT_EQ(p.setThingValue("Wolf2", "SPEED", "6"), "");
    ASSERT_TRUE(p.setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    p.takeAwayLabel("SomeLabel");
    const fs::path wav = dir.write("step.wav", std::string("RIFF"));
    p.setSoundFile(0, "Step", wav);
    ASSERT_EQ(p.changeCount(), 5u);
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->title, "Quit without saving?");
    EXPECT_EQ(shell->session.question->text, "The content pack's changes aren't saved. Quit anyway?");

    // Ctrl+S without a pack opens the dialog; making the pack then saves it.
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, true);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_S, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_S, false);
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
    frame();
    EXPECT_TRUE(shell->saveAfterNewPack);
    EXPECT_FALSE(shell->newPackRequest);
    const ImGuiWindow* dialog = ImGui::FindWindowByName("New content pack");
    EXPECT_TRUE(dialog && dialog->WasActive);
    std::snprintf(shell->newPackName.data(), shell->newPackName.size(), "%s", "fresh");
    shell->makeNewPack();
    EXPECT_EQ(p.name, "fresh");
    EXPECT_EQ(p.newTypes, (std::vector<NewType>{{"Wolf2", "Wolf"}}));
    ASSERT_EQ(p.thingEdits.size(), 1u);
    EXPECT_EQ(p.tableEdits.size(), 1u);
    ASSERT_EQ(p.stringEdits.size(), 1u);
    EXPECT_TRUE(p.stringEdits[0].texts.empty());
    EXPECT_NE(p.findSoundFile(0, "Step"), nullptr);
    EXPECT_FALSE(shell->saveAfterNewPack);
    EXPECT_FALSE(p.dirty);
    EXPECT_TRUE(fs::exists(mods / "fresh" / "content" / "thing.patch"));
    EXPECT_EQ(shell->session.statusText,
              "Saved content pack fresh: 5 changes in " + (mods / "fresh" / "content").string());
    EXPECT_TRUE(shell->mayQuit());

    // The picker asks before another pack drops unsaved changes.
    ASSERT_TRUE(p.setTableValue(1, "", "Ogre", "HEALTH", 0, "70"));
    shell->choosePack({});
    ASSERT_TRUE(shell->session.question);
    EXPECT_EQ(shell->session.question->title, "Drop the pack's changes?");
    EXPECT_EQ(p.name, "fresh");
    shell->session.question->action();
    EXPECT_TRUE(p.folder.empty());
}

// A pack's images go when another pack opens: the bag shows the game's own
// images again, and the pack's come back with it, saved.
TEST_F(PackShell, SwitchingPacksTakesTheFirstPacksImagesAway) {
    fs::create_directories(mods / "p1" / "content");
    fs::create_directories(mods / "p2" / "content");
    open({}, "p1");
    ASSERT_TRUE(shell->session.bag);
    videotools::EditedBag& bag = *shell->session.bag;
    std::uint32_t slot = 0;
    while (slot < bag.imageCount() && bag.bag.entry(slot).type != 3)
        ++slot;
    ASSERT_LT(slot, bag.imageCount()) << "the fixture's bag holds a sprite";
    // At the size of the image it replaces, as the game takes a pack's.
    const qor::video::DecodedImage old = bag.image(slot);
    qor::video::DecodedImage green;
    green.type = 3;
    green.width = old.width;
    green.height = old.height;
    for (int i = 0; i < old.width * old.height; ++i)
        green.pixels.insert(green.pixels.end(), {0, 255, 0, 255});
    bag.insert(slot, green);
    ASSERT_EQ(shell->session.pendingBagEdits(), 1u);

    // Unsaved, the switch asks first.
    shell->choosePack("p2");
    ASSERT_TRUE(shell->session.question);
    EXPECT_EQ(pack().name, "p1");
    shell->session.question.reset();
    shell->savePack();
    EXPECT_TRUE(fs::exists(mods / "p1" / "content" / "images.qxp"));

    shell->choosePack("p2");
    EXPECT_EQ(pack().name, "p2");
    EXPECT_EQ(shell->session.pendingBagEdits(), 0u) << "p1's image is not p2's";
    EXPECT_FALSE(fs::exists(mods / "p2" / "content" / "images.qxp"));
    shell->savePack();
    EXPECT_FALSE(fs::exists(mods / "p2" / "content" / "images.qxp"));

    shell->choosePack("p1");
    EXPECT_EQ(shell->session.pendingBagEdits(), 1u);
    EXPECT_EQ(shell->session.bag->unsavedCount(), 0u);
    shell->choosePack({});
    EXPECT_EQ(shell->session.pendingBagEdits(), 0u);
}

// A save counts every change it holds, the images put into video.bag among
// them, and the images count as saved after it; a new pack's status counts
// the changes carried into it.
TEST_F(PackShell, ASaveCountsTableEditsAndImagesAndMarksTheImagesSaved) {
    open();
    ASSERT_TRUE(shell->session.bag);
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "SPEED", 0, "3"));
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "ARMOR", 0, "4"));
    videotools::EditedBag& bag = *shell->session.bag;
    std::uint32_t slot = 0;
    while (slot < bag.imageCount() && bag.bag.entry(slot).type != 3)
        ++slot;
    ASSERT_LT(slot, bag.imageCount()) << "the fixture's bag holds a sprite";
    // At the slot's own size: a content pack carries no image of a new size.
    qor::video::DecodedImage blue = bag.image(slot);
    const int pixels = blue.width * blue.height;
    blue.pixels.clear();
    for (int i = 0; i < pixels; ++i)
        blue.pixels.insert(blue.pixels.end(), {0, 0, 255, 255});
    bag.insert(slot, blue);
    ASSERT_EQ(changes().size(), 4u);
    EXPECT_FALSE(bag.slotSaved(slot));

    std::snprintf(shell->newPackName.data(), shell->newPackName.size(), "%s", "four");
    shell->makeNewPack();
    EXPECT_EQ(shell->session.statusText, "Content pack four: 4 changes (" + (mods / "four" / "content").string() + ")");
    shell->savePack();
    EXPECT_EQ(shell->session.statusText,
              "Saved content pack four: 4 changes in " + (mods / "four" / "content").string());
    EXPECT_EQ(bag.unsavedCount(), 0u);
    EXPECT_TRUE(bag.slotSaved(slot));
    qor::video::DecodedImage red = blue;
    for (int i = 0; i < pixels; ++i) {
        red.pixels[4 * i] = 255;
        red.pixels[4 * i + 2] = 0;
    }
    bag.insert(slot, red); // another picture: unsaved again
    EXPECT_FALSE(bag.slotSaved(slot));
}

// A remembered pack belongs to its mods folder: another mods folder with a
// pack of that name doesn't open it, while the pack's own folder does.
TEST_F(PackShell, ARememberedPackStaysWithItsModsFolder) {
    fs::create_directories(mods / "p1" / "content");
    const fs::path other = dir / "other-mods";
    fs::create_directories(other / "p1" / "content");
    open({}, "p1");
    ASSERT_EQ(pack().name, "p1");
    EXPECT_EQ(fs::path(shell->settings.packModsDir), mods);

    shell->settings.modsDir = other.string();
    shell->openGame();
    EXPECT_TRUE(pack().folder.empty()) << pack().folder;
    EXPECT_TRUE(shell->settings.packId.empty());
    EXPECT_TRUE(has(shell->session.messages, "The last content pack p1 is in another mods folder"));

    // Picked there, it is that folder's pack from then on.
    shell->openContentPack("p1");
    EXPECT_EQ(pack().folder, other / "p1" / "content");
    shell->settings.modsDir = mods.string();
    shell->openGame();
    EXPECT_TRUE(pack().folder.empty());
}

// The "Overwrite?" list names those of the files the export writes that are
// there, dialog copies among them, and none it would not write.
TEST_F(PackShell, WholeFilesAskOnlyAboutTheFilesTheyWrite) {
    open();
    auto& p = pack();
    ASSERT_TRUE(p.setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    p.setSoundFile(1, "Hello", dir.write("hello.wav", std::string("new")));
    const fs::path out = dir / "out";
    for (const char* name : {"monster.bin", "thing.bin", "Dialog/Hello.wav"})
        dir.write(fs::path("out") / name, std::string("old"));
    shell->exportWholeFiles(out);
    ASSERT_TRUE(shell->session.question.has_value());
    EXPECT_EQ(shell->session.question->title, "Overwrite?");
    EXPECT_EQ(shell->session.question->text, "These files exist and will be replaced:\n  " +
                                                 (out / "monster.bin").string() + "\n  " +
                                                 (out / "Dialog" / "Hello.wav").string());
    EXPECT_EQ(qor::readFile(out / "Dialog" / "Hello.wav"), std::vector<std::uint8_t>({'o', 'l', 'd'}));

    shell->session.question->action();
    EXPECT_EQ(shell->session.statusText, "Exported 2 whole files to " + out.string());
    EXPECT_EQ(qor::readFile(out / "Dialog" / "Hello.wav"), std::vector<std::uint8_t>({'n', 'e', 'w'}));
    EXPECT_EQ(qor::readFile(out / "thing.bin"), std::vector<std::uint8_t>({'o', 'l', 'd'}));

    // Into a fresh folder nothing is asked.
    shell->session.question.reset();
    shell->exportWholeFiles(dir / "fresh");
    EXPECT_FALSE(shell->session.question.has_value());
    EXPECT_TRUE(fs::exists(dir / "fresh" / "Dialog" / "Hello.wav"));
}

TEST_F(PackShell, TheTreeFollowsThePacksNewTypes) {
    open();
    using videotools::content::RecordKind;
    auto& w = *shell->workspace;
    const std::size_t records = w.index.recordCount();
    ASSERT_EQ(pack().addNewType("Wolf2", "Wolf"), "");
    w.perFrame();
    const auto wolf2 = w.index.find(RecordKind::Type, "Wolf2");
    ASSERT_TRUE(wolf2);
    EXPECT_GE(wolf2->id, pack().stockThings->types.size());
    EXPECT_EQ(w.index.recordCount(), records + 1);
    w.select(*wolf2);
    ASSERT_EQ(pack().addNewType("Wolf3", "Wolf"), "");
    w.typeToSelect = "Wolf3";
    w.perFrame();
    EXPECT_EQ(w.selection, w.index.find(RecordKind::Type, "Wolf3"));
    EXPECT_TRUE(w.typeToSelect.empty());
    // Taking the selected new type out drops the selection.
    ASSERT_EQ(pack().removeNewType("Wolf3"), "");
    w.perFrame();
    EXPECT_FALSE(w.selection);
    EXPECT_FALSE(w.index.find(RecordKind::Type, "Wolf3"));
    EXPECT_EQ(w.index.recordCount(), records + 1);
    w.typeToSelect = "NoSuchType";
    w.perFrame();
    EXPECT_FALSE(w.selection);
    EXPECT_TRUE(w.typeToSelect.empty());
}

// Text and character edits are saved only by their own Save: quitting asks
// for them too, after the pack's and the images' questions.
TEST_F(PackShell, TheQuitQuestionAsksForUnsavedTextAndCharacterEdits) {
    open();
    RecordPanel& record = shell->views->record;
    EXPECT_TRUE(shell->mayQuit());
    record.editor.editText = record.editor.fileText + "\nMapName = Edited";
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->text, "The text file's edits aren't saved. Quit anyway?");
    record.editor.editText = record.editor.fileText;
    record.characters.character.emplace();
    record.characters.character->changed = true;
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->text, "The character's changes aren't saved. Quit anyway?");
    shell->session.bag->inserts[1] = {1};
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->text, "1 edits aren't saved. Quit anyway?") << "the images' question first";
    shell->session.question->action();
    EXPECT_TRUE(shell->mayQuit());
}

TEST_F(PackShell, TheQuitQuestionCountsImageEditsUntilYes) {
    open();
    pack().dirty = true; // dirty, but nothing left: no question
    EXPECT_TRUE(shell->mayQuit());
    for (std::uint32_t n : {1u, 2u, 3u})
        shell->session.bag->inserts[n] = {1};
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->text, "3 edits aren't saved. Quit anyway?");
    ASSERT_TRUE(pack().setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    EXPECT_FALSE(shell->mayQuit());
    EXPECT_EQ(shell->session.question->text, "The content pack's changes aren't saved. Quit anyway?");
    shell->session.question->action();
    EXPECT_TRUE(shell->quitConfirmed);
    EXPECT_TRUE(shell->mayQuit());

    // Reloading asks too; No leaves the edits.
    shell->askThenOpenGame();
    EXPECT_EQ(shell->session.question->title, "Drop the edits?");
    EXPECT_EQ(shell->session.pendingBagEdits(), 3u);
    shell->session.question->action();
    EXPECT_EQ(shell->session.pendingBagEdits(), 0u);
}

TEST_F(PackShell, OpeningAGameFolderWaitsForTheRunningExportAndLosesNothing) {
    open();
    qor::testdata::TempFolder out("qor-pack-shell-export");
    std::snprintf(shell->catalog.outDir.data(), shell->catalog.outDir.size(), "%s", out.path().string().c_str());
    CatalogView& sprites = shell->catalog;
    ASSERT_TRUE(sprites.select("Effects & misc/FireBoom", "animation", ""));
    const auto* categories = sprites.catalog.categories.data();
    shell->session.bag->inserts[1] = {1};

    // The question was asked before the export began; Yes comes while it runs.
    shell->askThenOpenGame();
    ASSERT_TRUE(shell->session.question.has_value());
    EXPECT_EQ(shell->session.question->title, "Drop the edits?");
    ASSERT_TRUE(sprites.exportEntry(sprites.selCategory, sprites.selEntry));
    const std::string refused =
        "Opening " + (*game / "game").string() + " didn't start: Exporting FireBoom is still running.";
    shell->session.question->action();
    EXPECT_EQ(shell->session.problemText, refused);
    EXPECT_EQ(sprites.catalog.categories.data(), categories) << "the catalog the export reads stays";
    EXPECT_EQ(shell->session.pendingBagEdits(), 1u);
    EXPECT_EQ(shell->gameFolderText.data(), (*game / "game").string());

    // Asked again, or opened outright, it is refused before any question.
    shell->session.question.reset();
    shell->session.problemText.clear();
    shell->askThenOpenGame();
    EXPECT_FALSE(shell->session.question.has_value());
    EXPECT_EQ(shell->session.problemText, refused);
    EXPECT_FALSE(shell->openGame());
    EXPECT_EQ(sprites.catalog.categories.data(), categories);

    for (int i = 0; i < 20000 && shell->session.job() && !shell->session.job()->finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shell->session.pollJob();
    EXPECT_EQ(shell->session.statusText.rfind("wrote 4 images", 0), 0u) << shell->session.statusText;
    shell->askThenOpenGame();
    ASSERT_TRUE(shell->session.question.has_value());
    shell->session.question->action();
    EXPECT_EQ(shell->session.pendingBagEdits(), 0u);
    EXPECT_FALSE(sprites.catalog.categories.empty());
}

} // namespace
