#include "qorsdl/src/chatlog/session_chat.h"

#include "client/client_types.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint8_t kServerText = 0x10;

ChatLine systemLine(std::string text, std::string name = {}, std::uint16_t sender = 0) {
    ChatLine line;
    line.kind = ChatLine::System;
    line.text = std::move(text);
    line.name = std::move(name);
    line.sender = sender;
    return line;
}

} // namespace

std::size_t utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // Back off continuation bytes so that the byte at `end` starts a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::optional<ChatLine> SessionChat::lineFromEvent(const qor::client::ClientEvent& event) {
    using qor::client::ClientEvent;
    switch (event.kind) {
        case ClientEvent::Chat: {
            if (event.id == 0 || (event.chatFlags & kServerText))
                return systemLine(event.text, {}, event.id);
            ChatLine line;
            line.kind = event.team ? ChatLine::Team : ChatLine::Everybody;
            line.name = event.name;
            line.text = event.text;
            line.sender = event.id;
            return line;
        }
        case ClientEvent::Joined:
            return systemLine(event.name + " joined the game", event.name, event.id);
        case ClientEvent::Left:
            return systemLine(event.name.empty() ? "Someone left the game" : event.name + " left the game", event.name,
                              event.id);
        case ClientEvent::Disconnected:
            return systemLine(event.text.empty() ? "Disconnected" : "Disconnected: " + event.text);
        default:
            return std::nullopt;
    }
}

std::string SessionChat::notice(const ChatLine& line, bool sessionLink) {
    std::string body = line.kind != ChatLine::System && !line.name.empty() ? line.name + ": " + line.text : line.text;
    if (body.size() > kNoticeLimit)
        // Cut on a character, never inside one.
        body = body.substr(0, utf8Prefix(body, kNoticeCut)) + "...";
    std::string out = "Chat - " + body;
    if (sessionLink)
        out += "  (Window > Chat)";
    return out;
}

void SessionChat::add(ChatEditor& editor, ChatLine line) {
    line.ticks = static_cast<std::uint32_t>(SDL_GetTicks());
    const bool link = editor.hasSessionLink();
    if (!windowOpen || !link)
        editor.setStatus(notice(line, link));
    push(std::move(line));
}

void SessionChat::push(ChatLine line) {
    line.serial = added++;
    lines.push_back(std::move(line));
    while (lines.size() > maxLines)
        lines.pop_front();
    if (!visible)
        unread = std::min<std::uint64_t>(maxLines, unread + 1);
}

void SessionChat::setOpen(bool open) {
    visible = open;
    if (open)
        unread = 0;
}

void SessionChat::clear() {
    lines.clear();
    unread = 0;
}

} // namespace qorsdl
