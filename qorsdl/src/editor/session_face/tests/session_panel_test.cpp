// The Session panel, the host's request popup, publishing and the list of
// players who may always edit, on a real client under a scripted host.

#include "qorsdl/src/editor/session_face/tests/face_fixture.h"

#include "mapedit/base/session_tables.h"

#include "qor/core/files.h"

namespace qorsdl::editor::testing {
namespace {

std::vector<ElementKey> walls(int count) {
    std::vector<ElementKey> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({1, 3 + i, 4, {}});
    return keys;
}

// A viewer or a player sees the edit-rights section; an editor and the host
// do not.
TEST_F(FaceTest, OnlyViewersAndPlayersAreOfferedEditRights) {
    struct Case {
        std::uint8_t role;
        bool offered;
        const char* you;
    };
    for (const Case c : {Case{0, true, " (viewer: ask to edit)"}, Case{1, true, " (viewer: ask to edit)"},
                         Case{2, false, " (editor)"}, Case{3, false, " (host)"}}) {
        SCOPED_TRACE(int(c.role));
        editor.reset();
        client.setShownDocument(nullptr);
        join(c.role);
        roster({{2, c.role, 0, false, "Mira"}});
        const std::string text = panelText();
        EXPECT_EQ(has(text, "Edit rights"), c.offered);
        EXPECT_EQ(has(text, "Request edit"), c.offered);
        // Only the host ends the session, from here as from File.
        EXPECT_EQ(has(text, "End Session..."), c.role == 3) << text;
        EXPECT_TRUE(has(text, std::string("You: Mira") + c.you)) << text;
        EXPECT_TRUE(has(text, "Map: mymap   version " + std::to_string(client.publishedVersion()))) << text;
    }
    // The note on a hosted copy's name shows under it.
    editor->sessionMapNote = "mymap is the session's copy of Estate";
    EXPECT_TRUE(has(panelText(), "mymap is the session's copy of Estate"));
    editor->sessionMapNote.clear();
}

TEST_F(FaceTest, RequestEditSendsTheNoteAndKeepsIt) {
    join(1);
    std::snprintf(face->editRequestNote.data(), face->editRequestNote.size(), "fixing the bridge");
    face->askToEdit();
    const auto messages = wire.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.kind, static_cast<std::uint8_t>(SessionKind::AskToEdit));
    EXPECT_EQ(editor->statusText, "Asked the host for edit rights");
    EXPECT_STREQ(face->editRequestNote.data(), "fixing the bridge");
}

// The host's own row has no buttons; an editor's row offers Revoke, a
// viewer's Let edit, a player's nothing; and a member with a live character
// gets Follow and Jump in.
TEST_F(FaceTest, TheHostsRowsOfferWhatEachRoleAllows) {
    join(3);
    roster({{2, 3, 0, false, "Host"}, {3, 2, 1, false, "Ed"}, {4, 1, 2, true, "Vi"}, {5, 0, 3, false, "Pl"}});
    editorsState({{3, 0, 0}});
    editor->updateLiveUnits({LiveUnit{"Host", 100, 100}, LiveUnit{"Vi", 200, 200}});
    const std::string text = panelText();
    EXPECT_EQ(count(text, "Revoke"), 1);
    EXPECT_EQ(count(text, "Let edit"), 1);
    EXPECT_EQ(count(text, "Jump in"), 1) << text;
    EXPECT_EQ(count(text, "Follow"), 1);
    EXPECT_TRUE(has(text, "stock"));
    // The table logs its cells between bars: each row's last cell is the one after "QoR Core" or "stock".
    EXPECT_TRUE(has(text, "| Host | host | - | QoR Core | |")) << text;
    EXPECT_TRUE(has(text, "| Vi | viewer | - | stock | [ Let edit ] [ Follow ] [ Jump in ] |")) << text;
    EXPECT_TRUE(has(text, "| Pl | player | - | QoR Core | |")) << text;
}

// The People table's columns are as wide as their texts: a wide panel
// stretches the last, a narrow one scrolls the table sideways rather than
// cutting a name, a role or what an editor is doing.
TEST_F(FaceTest, ThePeopleTableScrollsSidewaysRatherThanCuttingItsTexts) {
    join(3);
    const std::string name = "Alexandria of the Northern Marches";
    roster({{2, 3, 0, false, "Host"}, {3, 2, 1, false, name}});
    editorsState({{3, 0, 0}});
    for (const float width : {900.0f, 260.0f}) {
        SCOPED_TRACE(width);
        const ImGuiTable* table = nullptr;
        for (int i = 0; i < 2; ++i)
            drawnText(
                [&] {
                    face->drawSessionContents();
                    table = ImGui::TableFindByID(ImGui::GetID("##roster"));
                },
                width);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ((table->Flags & ImGuiTableFlags_ScrollX) != 0, width < 300);
        EXPECT_GE(table->Columns[0].WidthGiven, ImGui::CalcTextSize(name.c_str()).x);
        EXPECT_GE(table->Columns[1].WidthGiven, ImGui::CalcTextSize("editor").x);
        EXPECT_GE(table->Columns[2].WidthGiven, ImGui::CalcTextSize("editing").x);
        EXPECT_GE(table->Columns[3].WidthGiven, ImGui::CalcTextSize("QoR Core").x);
    }
}

// A panel too narrow for a row's buttons side by side stacks them in their
// column rather than scroll them out of sight; a wide one keeps them in a
// line. Either way the whole button column lies inside the panel.
TEST_F(FaceTest, ThePeopleTablesButtonsStackInANarrowPanel) {
    join(3);
    roster({{2, 3, 0, false, "Host"}, {4, 1, 2, true, "Vi"}});
    editor->updateLiveUnits({LiveUnit{"Vi", 200, 200}});
    const float oneLine =
        ImGui::CalcTextSize("Let edit").x + ImGui::CalcTextSize("Unfollow").x + ImGui::CalcTextSize("Jump in").x;
    for (const float width : {900.0f, 330.0f}) {
        SCOPED_TRACE(width);
        const ImGuiTable* table = nullptr;
        std::string text;
        for (int i = 0; i < 2; ++i)
            text = drawnText(
                [&] {
                    face->drawSessionContents();
                    table = ImGui::TableFindByID(ImGui::GetID("##roster"));
                },
                width);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Flags & ImGuiTableFlags_ScrollX, 0) << "the buttons scroll out of sight";
        EXPECT_EQ(count(text, "Jump in"), 1) << text;
        const ImGuiTableColumn& buttons = table->Columns[4];
        EXPECT_LE(buttons.MaxX - ImGui::GetStyle().CellPadding.x, table->OuterRect.Max.x + 1);
        EXPECT_GE(buttons.WidthGiven, ImGui::CalcTextSize("Unfollow").x);
        EXPECT_EQ(buttons.WidthGiven >= oneLine, width > 500) << buttons.WidthGiven;
    }
}

// An editor's row whose Doing column names what it holds: at the widths the
// Session panel has (about 300 at 1280 x 800), its Revoke, Follow and Jump in
// stay whole in the panel; the Doing column gives way instead.
TEST_F(FaceTest, ALongDoingTextLeavesTheButtonsWhole) {
    join(3);
    roster({{2, 3, 0, false, "Host"}, {3, 2, 1, false, "Builder"}});
    editorsState({{3, 0, 0}});
    LockTable held;
    for (const auto& key : walls(12))
        held.locks[key] = {3, 1};
    lockList(held);
    editor->updateLiveUnits({LiveUnit{"Builder", 200, 200}});
    editor->frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float widest = ImGui::CalcTextSize("Unfollow").x + 2 * style.FramePadding.x;
    for (const float width : {290.0f, 300.0f, 340.0f, 420.0f, 900.0f}) {
        SCOPED_TRACE(width);
        const ImGuiTable* table = nullptr;
        std::string text;
        for (int i = 0; i < 3; ++i)
            text = drawnText(
                [&] {
                    face->drawSessionContents();
                    table = ImGui::TableFindByID(ImGui::GetID("##roster"));
                },
                width);
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(has(text, "editing: wall 3,4 +11")) << text;
        EXPECT_EQ(count(text, "Revoke"), 1) << text;
        EXPECT_EQ(count(text, "Jump in"), 1) << text;
        const ImGuiTableColumn& buttons = table->Columns[4];
        EXPECT_GE(buttons.WidthGiven + 0.5f, widest);
        EXPECT_LE(buttons.MaxX - style.CellPadding.x, table->OuterRect.Max.x + 1);
        EXPECT_EQ(table->Flags & ImGuiTableFlags_ScrollX, 0) << "the buttons scroll out of sight";
    }
}

TEST_F(FaceTest, TheDoingColumnNamesTheFirstHeldElementAndCountsTheRest) {
    struct Case {
        int held;
        const char* doing;
        const char* tooltipEnd;
    };
    for (const Case c :
         {Case{1, "editing: wall 3,4", "wall 3,4"}, Case{2, "editing: wall 3,4 +1", "wall 4,4"},
          Case{20, "editing: wall 3,4 +19", "wall 22,4"}, Case{25, "editing: wall 3,4 +24", "wall 22,4\n... 5 more"}}) {
        SCOPED_TRACE(c.held);
        const auto keys = walls(c.held);
        EXPECT_EQ(doingText(0, keys), c.doing);
        const std::string tip = heldTooltip(keys);
        EXPECT_TRUE(tip.ends_with(c.tooltipEnd)) << tip;
        EXPECT_EQ(count(tip, "\n"), std::min(c.held, 20) - 1 + (c.held > 20 ? 1 : 0));
    }
    EXPECT_EQ(doingText(1, {}), "idle");
    EXPECT_EQ(doingText(2, {}), "playing");

    join(3);
    roster({{2, 3, 0, false, "Host"}, {3, 2, 1, false, "Ed"}});
    editorsState({{3, 0, 0}});
    LockTable table;
    for (const auto& key : walls(25))
        table.locks[key] = {3, 1};
    lockList(table);
    editor->frame();
    const std::string text = panelText();
    EXPECT_TRUE(has(text, "editing: wall 3,4 +24")) << text;
    // The host's lock list names each holder and element once.
    EXPECT_EQ(count(text, "Force release"), 25);
}

// Three requests: the popup shows the first and counts the others; an
// answer takes it off the client's list, so the next frame shows the next.
TEST_F(FaceTest, ThePopupShowsTheFirstRequestAndCountsTheOthers) {
    join(3);
    request(4, "Ann", "");
    request(5, "Bo", "the bridge");
    request(6, "Cy", "");
    std::string text = popupText();
    EXPECT_TRUE(has(text, "Ann")) << text;
    EXPECT_TRUE(has(text, "asks to edit"));
    EXPECT_FALSE(has(text, "asks to edit: "));
    EXPECT_TRUE(has(text, "(+2 more: Session panel)"));
    EXPECT_FALSE(has(text, "Bo"));
    face->answerRequest(4, 1);
    EXPECT_EQ(sent(), std::vector<SessionKind>{SessionKind::Answer});
    text = popupText();
    EXPECT_TRUE(has(text, "Bo"));
    EXPECT_TRUE(has(text, "asks to edit: the bridge"));
    EXPECT_TRUE(has(text, "(+1 more: Session panel)"));
    face->answerRequest(5, 0);
    face->answerRequest(6, 2);
    EXPECT_EQ(popupText(), "");
}

TEST_F(FaceTest, OnlyTheHostSeesThePopupAndTheHostSections) {
    join(2);
    request(4, "Ann", "");
    EXPECT_EQ(popupText(), "");
    const std::string text = panelText();
    EXPECT_FALSE(has(text, "Publish (map change)"));
    EXPECT_FALSE(has(text, "Play-test round"));
}

// The host reads where others join the session it hosts; nobody else
// does, and without a known port there is no line.
TEST_F(FaceTest, TheHostSeesWhereOthersJoin) {
    EXPECT_EQ(joinAddressText(0, true), "");
    EXPECT_EQ(joinAddressText(40123, true), "Others join at 127.0.0.1:40123 (this computer only)");
    EXPECT_EQ(joinAddressText(18590, false),
              "Others join at this computer's address, port 18590 (127.0.0.1:18590 from here)");
    for (const std::uint8_t role : {std::uint8_t{3}, std::uint8_t{2}}) {
        SCOPED_TRACE(int(role));
        editor.reset();
        client.setShownDocument(nullptr);
        join(role);
        face->joinPort = 40123;
        face->joinLoopbackOnly = true;
        EXPECT_EQ(has(panelText(), "Others join at 127.0.0.1:40123 (this computer only)"), role == 3);
        face->joinPort = 0;
        EXPECT_FALSE(has(panelText(), "Others join at"));
    }
}

// While a round runs the panel offers its end, and neither the settings it
// sends nor the round's end carry the running flag.
TEST_F(FaceTest, ARunningRoundIsEndedAndItsFlagIsNeverSent) {
    for (std::uint8_t flags : {0, 1, 4, 5, 4 | 8 | 16, 0xFF})
        EXPECT_EQ(settingsFlags(flags) & 4, 0) << int(flags);
    EXPECT_EQ(settingsFlags(4 | 8 | 2), 10);

    join(3, 2, 4 | 1);
    std::string text = panelText();
    EXPECT_TRUE(has(text, "A play-test round is running: editing waits"));
    EXPECT_TRUE(has(text, "End play-test"));
    EXPECT_FALSE(has(text, "Start play-test"));
    EXPECT_TRUE(has(text, "Sandbox: players can't die"));
    face->endPlayTest();
    auto messages = wire.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(decodeSessionPlayTest(messages[0].message.payload.data(), messages[0].message.payload.size()),
              (SessionPlayTest{false, 256, false}));

    face->playTestMode = 2;
    face->playTestPlayersCanDie = true;
    face->startPlayTest();
    messages = wire.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(decodeSessionPlayTest(messages[0].message.payload.data(), messages[0].message.payload.size()),
              (SessionPlayTest{true, 32, true}));
}

TEST_F(FaceTest, OnlyTheHostPublishes) {
    join(2);
    face->publishSession();
    EXPECT_EQ(editor->statusText, "Only the session's host publishes");
    EXPECT_TRUE(sent().empty());
    // The editor's save in a session is the publish action.
    editor->save();
    EXPECT_TRUE(sent().empty());

    editor.reset();
    client.setShownDocument(nullptr);
    join(3);
    face->publishSession();
    EXPECT_EQ(editor->statusText, "Publishing: the map changes for everyone (stock clients download it)");
    auto messages = wire.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.kind, static_cast<std::uint8_t>(SessionKind::Publish));
    EXPECT_EQ(decodeSessionU32(messages[0].message.payload.data(), messages[0].message.payload.size()), 0u);
    face->publishObjects();
    messages = wire.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(decodeSessionU32(messages[0].message.payload.data(), messages[0].message.payload.size()), 1u);
}

// The always-editor list is written at once when it changes, and not at
// all when it does not.
TEST_F(FaceTest, AnEqualAlwaysEditorListWritesNothing) {
    EditorContext c = context();
    c.screenshotRun = false;
    open(std::move(c));
    const auto file = user / "settings.txt";
    std::filesystem::remove(file);
    editor->setAlwaysEditors({});
    EXPECT_FALSE(std::filesystem::exists(file));
    editor->setAlwaysEditors({"Ann", "Bo"});
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto bytes = qor::readFile(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(has(text, "session.alwaysEditor=Ann\n"));
    EXPECT_TRUE(has(text, "session.alwaysEditor=Bo\n"));
    std::filesystem::remove(file);
    editor->setAlwaysEditors({"Ann", "Bo"});
    EXPECT_FALSE(std::filesystem::exists(file));
    // The same names in another order are another list.
    editor->setAlwaysEditors({"Bo", "Ann"});
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(FaceTest, TheTablesOfColoursAndModes) {
    EXPECT_EQ(memberColour(0), IM_COL32(240, 200, 60, 255));
    EXPECT_EQ(memberColour(4), IM_COL32(200, 140, 255, 255));
    EXPECT_EQ(memberColour(11), memberColour(5));
    EXPECT_EQ(memberColour(5), IM_COL32(255, 160, 80, 255));
    const auto& modes = playTestModes();
    EXPECT_STREQ(modes[0].name, "Arena");
    EXPECT_EQ(modes[0].flag, 256u);
    EXPECT_STREQ(modes[4].name, "Flag Ball");
    EXPECT_EQ(modes[4].flag, 64u);
}

// Texts a peer sent are drawn as they are, never read as formats.
TEST_F(FaceTest, PeerTextsAreDrawnAsTheyAre) {
    join(3);
    roster({{2, 3, 0, false, "Host"}, {4, 1, 1, false, "%s%n%x"}});
    request(4, "%s%n%x", "%d%s");
    say(SessionKind::Text, encodeSessionText("50%% %s done"));
    const std::string text = panelText();
    EXPECT_TRUE(has(text, "%s%n%x")) << text;
    EXPECT_TRUE(has(text, "%s%n%x: %d%s"));
    EXPECT_TRUE(has(text, "50%% %s done"));
}

} // namespace
} // namespace qorsdl::editor::testing
