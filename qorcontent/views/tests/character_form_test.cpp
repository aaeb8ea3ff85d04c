// The record panel's character form: its colour rules, the doll's
// composition, the name field and "Save as..." on a character file.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/views/tests/record_panel_fixture.h"

#include "qor/core/files.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace videotools::gui;
using videotools::content::CharacterColour;
using videotools::content::CharacterFile;
namespace content = videotools::content;
namespace fs = std::filesystem;

CharacterFile sample() {
    const qor::player::FileInfo info = qor::testdata::sampleFileInfo(
        u"Zorbatester", 1, qor::player::soloCharacter, qor::player::SaveTime{2004, 5, 0, 6, 12, 30, 0, 0});
    return content::parseCharacterFile(qor::testdata::fullCharacterFile(info).encode());
}

TEST(CharacterRules, PartsEqualToTheSkinAreOffAndEditsNeverTurnThemOff) {
    CharacterFile c = sample();
    const CharacterColour skin = c.fileInfo.colours[content::skinColour];
    c.fileInfo.colours[content::hairColour] = skin;
    EXPECT_FALSE(partOn(c, content::hairColour));
    EXPECT_TRUE(partOn(c, content::skinColour));
    EXPECT_TRUE(partOn(c, content::beardColour) == (c.fileInfo.colours[content::beardColour] != skin));
    const CharacterColour raised = editedColour(c, content::beardColour, skin);
    EXPECT_EQ(raised, (CharacterColour{static_cast<std::uint8_t>(skin[0] + 1), skin[1], skin[2]}));
    c.fileInfo.colours[content::skinColour] = {255, 1, 2};
    EXPECT_EQ(editedColour(c, content::goateeColour, {255, 1, 2}), (CharacterColour{254, 1, 2}));
    EXPECT_EQ(editedColour(c, content::skinColour, {255, 1, 2}), (CharacterColour{255, 1, 2}));

    // A mustache ticked on while the hair is off takes f3b79f, else the hair's.
    c.fileInfo.colours[content::hairColour] = c.fileInfo.colours[content::skinColour];
    EXPECT_EQ(tickedOnColour(c, content::mustacheColour), (CharacterColour{0xf3, 0xb7, 0x9f}));
    c.fileInfo.colours[content::hairColour] = {1, 2, 3};
    EXPECT_EQ(tickedOnColour(c, content::mustacheColour), (CharacterColour{1, 2, 3}));
    EXPECT_EQ(tickedOnColour(c, content::hairColour), (CharacterColour{0xf3, 0xb7, 0x9f}));
    EXPECT_EQ(skinSwatches()[31], (CharacterColour{0xaf, 0x74, 0x83}));
    EXPECT_EQ(hairSwatches()[31], (CharacterColour{0x57, 0x35, 0x35}));
}

TEST(CharacterRules, ChannelsRoundToBytes) {
    struct Case {
        float value;
        std::uint8_t byte;
    };
    for (const Case& c :
         {Case{-0.5f, 0}, Case{0, 0}, Case{0.5f, 128}, Case{1, 255}, Case{2, 255}, Case{1.0f / 255 * 7, 7}})
        EXPECT_EQ(channelByte(c.value), c.byte) << c.value;
}

TEST(CharacterRules, TheNameFieldHoldsTwentyFourUnitsCutOnACharacter) {
    EXPECT_EQ(nameFieldText(u"Zorba"), "Zorba");
    EXPECT_EQ(nameFieldText(std::u16string(30, u'\u00e9')), std::string(48, '\0').replace(0, 48, [] {
        std::string s;
        for (int i = 0; i < 24; ++i)
            s += "\xc3\xa9";
        return s;
    }()));
    std::u16string pairs = std::u16string(23, u'a') + u"\U0001F600";
    EXPECT_EQ(nameFieldText(pairs), std::string(23, 'a'));
}

TEST(DollComposition, LayersBlendOverAClearCanvasSpanningThem) {
    DollPiece below{-2, -1, 2, 1, {10, 20, 30, 255, 0, 0, 0, 0}};
    DollPiece above{-1, -1, 2, 2, {200, 100, 50, 51, 1, 1, 1, 0, 9, 9, 9, 255, 9, 9, 9, 255}};
    const Picture canvas = composePieces({below, above});
    ASSERT_EQ(canvas.width, 3);
    ASSERT_EQ(canvas.height, 2);
    // (0, 0): below alone.
    EXPECT_EQ(canvas.rgba[0], 10);
    EXPECT_EQ(canvas.rgba[3], 255);
    // (1, 0): a clear pixel of below, then above at alpha 51.
    EXPECT_EQ(canvas.rgba[4], 200 * 51 / 255);
    EXPECT_EQ(canvas.rgba[7], 51);
    // (2, 0): above's clear pixel leaves the canvas clear.
    EXPECT_EQ(canvas.rgba[11], 0);
    EXPECT_EQ(composePieces({}).width, 0);
    DollPiece far{5000, 0, 1, 1, {1, 1, 1, 255}};
    EXPECT_EQ(composePieces({below, far}).width, 0);
    DollPiece huge{-2000000000, -2000000000, 1, 1, {1, 1, 1, 255}};
    EXPECT_EQ(composePieces({huge, far}).width, 0);
}

struct CharacterForm : RecordPanelTest {
    fs::path game = folder.path() / "game";
    fs::path plr = game / "Save" / "Zorbatester.plr";
    content::RecordRef key{content::TableType::Characters, content::RecordKind::File, 0};
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(780, 580));
        ImGui::Begin("Record");
        panel.characterForm(key);
        ImGui::End();
    };

    void SetUp() override {
        qor::testdata::installTestKeyTable();
        fs::create_directories(plr.parent_path());
        qor::writeFile(game / "GAME.EXE", "x", 1);
        CharacterFile c = sample();
        c.fileInfo.clothes[content::pantsColour] = 40;
        c.save(plr);
        w.files.dirs.gameDir = game;
        w.files.characterFiles.push_back(plr);
    }
    std::string drawn() { return loggedText(gui, body); }
};

TEST_F(CharacterForm, ShowsTheCharacterAndTheClothesNumberAsRead) {
    const std::string text = drawn();
    EXPECT_NE(text.find("Wizard, level"), std::string::npos) << text;
    EXPECT_NE(text.find("Solo character."), std::string::npos);
    EXPECT_NE(text.find("Pants  (UserColor41)"), std::string::npos);
    EXPECT_NE(text.find("(the doll's pictures aren't in video.bag)"), std::string::npos);
    EXPECT_EQ(text.find("Changed (not saved)."), std::string::npos);
    EXPECT_FALSE(panel.unsavedCharacter());
}

TEST_F(CharacterForm, ALongNameIsRefusedAndTheOldOneStays) {
    drawn();
    const ImGuiID name = ImHashStr("Name", 0, ImGui::FindWindowByName("Record")->ID);
    gui.frame([&] {
        ImGui::ActivateItemByID(name);
        body();
    });
    gui.frame(body);
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddKeyEvent(ImGuiKey_A, true);
    gui.frame(body);
    io.AddKeyEvent(ImGuiKey_A, false);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    io.AddInputCharactersUTF8("abcdefghijklmnopqrstuvwxy"); // 25
    gui.frame(body);
    gui.frameWithKey(ImGuiKey_Enter, body);
    EXPECT_EQ(session.problemText, "A name is 1 to 24 characters.");
    EXPECT_EQ(panel.characters.character->fileInfo.name, u"Zorbatester");
    EXPECT_FALSE(panel.unsavedCharacter());
}

TEST_F(CharacterForm, SavesGoToNewFilesOnlyAndReadBack) {
    drawn();
    ASSERT_TRUE(panel.characters.character->setName(u"Copy"));
    panel.characters.character->setColour(content::hairColour, {1, 2, 3});
    EXPECT_NE(drawn().find("Changed (not saved)."), std::string::npos);
    const fs::path other = folder.path() / "other";
    fs::create_directories(other);
    qor::writeFile(other / "Game.exe", "x", 1);
    for (const fs::path& refused : {plr, game / "new.plr", other / "deep" / "new.plr"}) {
        session.problemText.clear();
        panel.saveCharacterAs(refused);
        EXPECT_EQ(session.problemText.rfind("Not there: ", 0), 0u) << refused << ": " << session.problemText;
    }
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    panel.saveCharacterAs(out / "Copy");
    ASSERT_TRUE(fs::exists(out / "Copy.plr")) << session.problemText;
    EXPECT_EQ(settings.saveDir, out.string());
    EXPECT_FALSE(panel.unsavedCharacter());
    const CharacterFile back = content::loadCharacterFile(out / "Copy.plr");
    EXPECT_EQ(back.fileInfo.name, u"Copy");
    EXPECT_EQ(back.fileInfo.colours[content::hairColour], (CharacterColour{1, 2, 3}));
    panel.saveCharacterAs(out / "Copy.txt");
    EXPECT_TRUE(fs::exists(out / "Copy.txt"));
    // Over an existing file: asked first.
    panel.saveCharacterAs(out / "Copy.plr");
    ASSERT_TRUE(session.question);
    EXPECT_EQ(session.question->title, "Replace it?");
}

} // namespace
