#pragma once

// The chat log of the game the map editor is connected to: up to maxLines
// lines of what players say (to everybody or their team) and of system
// lines, shown in a Dear ImGui panel titled "Chat" from which players of the
// session can talk too. Main thread only.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace qor::client {
struct ClientEvent;
}

namespace qorsdl {

struct ChatLine {
    enum Kind : std::uint8_t { Everybody = 0, Team = 1, System = 2 };
    std::uint8_t kind = Everybody;
    std::string name; // UTF-8; empty for system lines
    std::string text; // UTF-8
    std::uint16_t sender = 0;
    std::uint64_t serial = 0;
    std::uint32_t ticks = 0;
};

// What the log needs of the map editor.
class ChatEditor {
public:
    virtual ~ChatEditor() = default;
    // The editor is linked to a session (an edit session or a play test).
    virtual bool hasSessionLink() const = 0;
    // Shows a notice in the editor's status bar for a while.
    virtual void setStatus(const std::string& text) = 0;
    // A colour of the editor's theme; the log uses 11 to 16.
    virtual ImVec4 themeColour(int index) const = 0;
    // Begins the panel's window where the editor keeps its panels (a plain
    // window by default); endPanel follows either way.
    virtual bool beginPanel(const char* title, bool* open, ImGuiWindowFlags flags) {
        return ImGui::Begin(title, open, flags);
    }
    virtual void endPanel() { ImGui::End(); }
    // Brings the panel to the front when it next begins.
    virtual void focusPanel(const char* /*title*/) { ImGui::SetNextWindowFocus(); }
};

class SessionChat {
public:
    static constexpr std::size_t kInputBytes = 256;
    // The longest notice body, and where a longer one is cut before "...".
    static constexpr std::size_t kNoticeLimit = 90, kNoticeCut = 87;

    // A line from a client event, or nothing for events that are not chat.
    static std::optional<ChatLine> lineFromEvent(const qor::client::ClientEvent& event);
    // The status-bar notice of a line.
    static std::string notice(const ChatLine& line, bool sessionLink);

    void add(ChatEditor& editor, ChatLine line);
    void push(ChatLine line);
    void setOpen(bool open);
    void clear();
    void drawPanel(ChatEditor& editor);

    std::uint64_t maxLines = 500;
    std::deque<ChatLine> lines;
    std::uint64_t unread = 0;
    std::uint64_t added = 0;
    bool visible = false;
    bool windowOpen = true;
    char input[kInputBytes] = {};
    bool teamOnly = false;
    bool focusRequest = false;
    std::uint64_t lastSeen = 0;
    std::function<void(const std::string&, bool)> send;
};

// The byte length of the longest prefix of at most `limit` bytes that ends on
// a UTF-8 character boundary.
std::size_t utf8Prefix(const std::string& text, std::size_t limit);

} // namespace qorsdl
