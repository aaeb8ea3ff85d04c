// The chat log: lines from client events, the 500-line window, unread
// counts, status-bar notices and the panel in a Dear ImGui frame.
#include "qorsdl/src/chatlog/session_chat.h"

#include "client/client_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

struct FakeEditor : ChatEditor {
    bool link = true;
    std::vector<std::string> notices;
    bool hasSessionLink() const override { return link; }
    void setStatus(const std::string& text) override { notices.push_back(text); }
    ImVec4 themeColour(int index) const override { return ImVec4(static_cast<float>(index) / 16, 0, 0, 1); }
};

ChatLine said(std::string name, std::string text) {
    ChatLine line;
    line.name = std::move(name);
    line.text = std::move(text);
    line.sender = 3;
    return line;
}

TEST(SessionChat, LinesFromEvents) {
    using qor::client::ClientEvent;
    struct Case {
        ClientEvent event;
        bool some;
        std::uint8_t kind;
        std::string name, text;
    };
    ClientEvent chat;
    chat.kind = ClientEvent::Chat;
    chat.id = 9;
    chat.name = "Ada";
    chat.text = "hi";
    ClientEvent team = chat;
    team.team = true;
    ClientEvent server = chat;
    server.chatFlags = 0x10;
    ClientEvent fromHost = chat;
    fromHost.id = 0;
    ClientEvent joined;
    joined.kind = ClientEvent::Joined;
    joined.name = "Bob";
    ClientEvent leftNameless;
    leftNameless.kind = ClientEvent::Left;
    ClientEvent left = leftNameless;
    left.name = "Bob";
    ClientEvent gone;
    gone.kind = ClientEvent::Disconnected;
    ClientEvent goneWhy = gone;
    goneWhy.text = "timed out";
    ClientEvent motd;
    motd.kind = ClientEvent::Motd;
    motd.text = "welcome";
    const std::vector<Case> cases = {
        {chat, true, ChatLine::Everybody, "Ada", "hi"},
        {team, true, ChatLine::Team, "Ada", "hi"},
        {server, true, ChatLine::System, "", "hi"},
        {fromHost, true, ChatLine::System, "", "hi"},
        {joined, true, ChatLine::System, "Bob", "Bob joined the game"},
        {left, true, ChatLine::System, "Bob", "Bob left the game"},
        {leftNameless, true, ChatLine::System, "", "Someone left the game"},
        {gone, true, ChatLine::System, "", "Disconnected"},
        {goneWhy, true, ChatLine::System, "", "Disconnected: timed out"},
        {motd, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        const auto line = SessionChat::lineFromEvent(c.event);
        ASSERT_EQ(line.has_value(), c.some) << c.text;
        if (!line)
            continue;
        EXPECT_EQ(line->kind, c.kind) << c.text;
        EXPECT_EQ(line->name, c.name) << c.text;
        EXPECT_EQ(line->text, c.text);
    }
}

TEST(SessionChat, KeepsTheNewest500AndCountsUnread) {
    SessionChat chat;
    for (int i = 0; i < 501; ++i)
        chat.push(said("a", std::to_string(i)));
    EXPECT_EQ(chat.lines.size(), 500u);
    EXPECT_EQ(chat.lines.front().text, "1");
    EXPECT_EQ(chat.lines.back().serial, 500u);
    for (int i = 0; i < 99; ++i)
        chat.push(said("a", "x"));
    EXPECT_EQ(chat.unread, 500u); // 600 lines while closed
    chat.setOpen(true);
    EXPECT_EQ(chat.unread, 0u);
    chat.push(said("a", "seen"));
    EXPECT_EQ(chat.unread, 0u);
    chat.clear();
    EXPECT_TRUE(chat.lines.empty());
    EXPECT_EQ(chat.added, 601u);
}

TEST(SessionChat, NoticesWhileThePanelIsClosed) {
    FakeEditor editor;
    SessionChat chat;
    chat.add(editor, said("Ada", "hello"));
    EXPECT_TRUE(editor.notices.empty()); // the panel is open and linked
    chat.windowOpen = false;
    chat.add(editor, said("Ada", "hello"));
    EXPECT_EQ(editor.notices.back(), "Chat - Ada: hello  (Window > Chat)");
    editor.link = false;
    chat.windowOpen = true;
    chat.add(editor, said("", "quiet"));
    EXPECT_EQ(editor.notices.back(), "Chat - quiet");

    // 200 bytes: the first 87 of "name: text" and "...".
    const std::string text(200 - 5, 'x');
    chat.add(editor, said("Ada", text));
    EXPECT_EQ(editor.notices.back(), "Chat - " + ("Ada: " + text).substr(0, 87) + "...");
    // A two-byte character across byte 87 is left out whole.
    const std::string accented = std::string(81, 'y') + "\xC3\xA9" + std::string(20, 'z');
    chat.add(editor, said("Ada", accented));
    EXPECT_EQ(editor.notices.back(), "Chat - Ada: " + std::string(81, 'y') + "...");
    EXPECT_EQ(chat.lines.size(), 5u);
}

class Panel : public ::testing::Test {
protected:
    Panel() {
        context = ImGui::CreateContext();
        auto& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~Panel() override { ImGui::DestroyContext(context); }
    void frame() {
        ImGui::NewFrame();
        chat.drawPanel(editor);
        ImGui::EndFrame();
    }
    ImGuiContext* context;
    FakeEditor editor;
    SessionChat chat;
};

TEST_F(Panel, DrawingOpenClearsUnreadAndFollowsNewLines) {
    for (int i = 0; i < 3; ++i)
        chat.push(said("%s%n", "%d%s")); // texts are shown, never used as formats
    EXPECT_EQ(chat.unread, 3u);
    frame();
    EXPECT_TRUE(chat.visible);
    EXPECT_EQ(chat.unread, 0u);
    EXPECT_EQ(chat.lastSeen, 2u);
}

TEST_F(Panel, SendsOnlyWithAGameAndText) {
    std::vector<std::pair<std::string, bool>> sent;
    frame(); // no game: the row is disabled and nothing is sent
    chat.send = [&](const std::string& text, bool team) { sent.emplace_back(text, team); };
    frame();
    EXPECT_TRUE(sent.empty());
    chat.windowOpen = false;
    frame();
    EXPECT_FALSE(chat.visible);
}

} // namespace
} // namespace qorsdl
