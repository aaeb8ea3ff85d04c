// What the lobby's events do in the menus: chat lines, the channel and user
// lists, the lobby's game list. The server's lists are bounded here: a
// server that sends more than a channel may hold loses only the excess.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"

#include "qor/lobby/chat_text.h"
#include "qor/lobby/line_safety.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <utility>

namespace qorsdl {
namespace {

using Kind = qor::lobby::LobbyEvent::Kind;

std::string decoded(const std::string& wire) {
    return qor::strings::toUtf8(qor::lobby::decodeChatText(wire));
}

const char* errorKey(const std::string& code) {
    if (code.size() == 3) {
        if (code == "471")
            return "zubstate.c:channelfull";
        if (code == "403")
            return "zubstate.c:channeldoesnotexist";
        if (code == "475")
            return "zubstate.c:badpassword";
        if (code == "474")
            return "zubstate.c:bannedfromchannel";
    }
    return "zubstate.c:unknownerror";
}

// What a player is told of a server that refuses the lists (a standard
// chat server): chat works, games are not listed.
constexpr const char* kNoListsText =
    "This lobby server lists no games: you can chat here, but games hosted on it are not listed.";

bool isSelf(std::int32_t flags) {
    return (flags & qor::lobby::kUserSelf) != 0;
}

} // namespace

void Menus::addRosterUser(const qor::lobby::LobbyUser& user) {
    if (roster.users().size() >= kMaxChannelUsers)
        return;
    insertUserRow(roster.addUser(user));
}

void Menus::removeRosterUser(const std::string& nick, bool self, const std::string& shown) {
    const int index = roster.removeUser(nick);
    if (gui::Window* users = screen->find(1909))
        chatRemoveItem(*users, index);
    if (self) {
        roster.clearUsers();
        fillUserList();
    }
    addChatLine(shown, 9);
    changeChannelUsers(-1);
    if (self) {
        roster.selectRoom({});
        updateChatTitle(true);
    }
}

// A list the server refused or never finished: the server's own reply goes
// to the log, and the player is told once, in plain words, in a box with a
// button, so the player is not left waiting on it.
bool Menus::showListRefusal(const qor::lobby::LobbyEvent& event) {
    if (event.text.empty())
        return false;
    if (const std::string told = listEndText(event.text); !told.empty())
        dialog("", told, 1, {}, {}, "", "");
    return true;
}

// What the player reads of a list that ended with words: a list never
// answered says so each time; a refusal (the server's own reply, which goes
// to the log) is told in plain words once a login. Empty: nothing to show.
std::string Menus::listEndText(const std::string& reason) {
    if (reason == qor::lobby::LobbyClient::kListTimeoutText)
        return reason;
    logLine("ZIRV: the lobby server refused the list: " + reason);
    return std::exchange(listRefusalTold, true) ? std::string() : std::string(kNoListsText);
}

// A server that refuses the room list (a standard chat server answers the
// service's list with "No such server") still has the game's rooms: the
// player goes into the first, room 1 of group 1, unless already in one or
// on the way to one, so the chat never stands in no room.
void Menus::enterFirstRoom() {
    if (!lobby || !lobby->protocol().channel().empty() || lobby->protocol().joining() || roster.selected() >= 0)
        return;
    const std::string first = qor::lobby::lobbyRoomName(0);
    if (roster.selectRoom(first) < 0) {
        qor::lobby::ChannelEntry entry;
        entry.name = first;
        roster.addRoom(entry);
        fillChannelList();
    }
    joinChannel(roster.selectRoom(first));
}

void Menus::onLobbyEvent(const qor::lobby::LobbyEvent& event) {
    if (event.kind == Kind::LoggedIn) {
        serverText = event.text;
        return;
    }
    if (lobbyMode != 7) {
        if (event.kind == Kind::ListDone && lobbyMode == 8) {
            closeDialog();
            if (browser)
                browser->refresh(now, &event.games);
            if (event.text.empty())
                noteEmptyGameList(kNoGamesFound);
            else if (event.text == qor::lobby::LobbyClient::kListTimeoutText)
                noteEmptyGameList("The lobby server did not send its games.");
            else
                noteEmptyGameList("This lobby server lists no games.");
            showListRefusal(event);
        }
        return;
    }
    if (!screen || stateStack.empty() || stateStack.back() != State::LobbyChat)
        return;
    const auto format = [this](const char* key, std::initializer_list<std::string> args) {
        const std::vector<std::string> list(args);
        return formatText(key, list.data(), list.size());
    };
    const auto line = [&](const char* key, std::initializer_list<std::string> args, int colour) {
        addChatLine(format(key, args), colour);
    };
    switch (event.kind) {
        case Kind::ListDone: {
            closeDialog();
            if (!event.text.empty()) {
                // The server's reply is not chat.
                if (const std::string told = listEndText(event.text); !told.empty())
                    addChatLine(told, 9);
                enterFirstRoom();
                break;
            }
            const std::string remembered =
                roster.selected() >= 0 ? roster.rooms()[static_cast<std::size_t>(roster.selected())].name : "";
            roster.clearRooms();
            for (const qor::lobby::ChannelEntry& channel : event.channels) {
                if (roster.rooms().size() >= kMaxChannels)
                    break;
                roster.addRoom(channel);
            }
            fillChannelList();
            channelSeed = channelSeed * 1103515245u + 12345u;
            if (!remembered.empty()) {
                roster.selectRoom(remembered);
                break;
            }
            const auto n = static_cast<std::uint32_t>(roster.rooms().size());
            const int random = n == 0 ? -1 : static_cast<int>((channelSeed >> 16) % n);
            const int pick = roster.pickRoom(random);
            if (pick >= 0) {
                roster.selectRoom(roster.rooms()[static_cast<std::size_t>(pick)].name);
                joinChannel(pick);
            }
            break;
        }
        case Kind::Joined:
            if (isSelf(event.flags)) {
                roster.selectRoom(event.channel);
                updateChatTitle(true);
                if (roster.selected() >= 0)
                    line("ZubChat.c:Joined", {channelName(roster.selected())}, 9);
                closeDialog();
                focusChatInput();
            }
            changeChannelUsers(+1);
            addRosterUser({event.nick, event.flags});
            break;
        case Kind::Left: {
            // Named before the count drops: the channel goes with its last user.
            const bool self = isSelf(event.flags);
            removeRosterUser(event.nick, self,
                             self && roster.selected() >= 0 ? format("ZubChat.c:Left", {channelName(roster.selected())})
                                                            : std::string());
            break;
        }
        case Kind::Names:
            roster.clearUsers();
            for (const qor::lobby::LobbyUser& user : event.users) {
                if (roster.users().size() >= kMaxChannelUsers)
                    break;
                roster.addUser(user);
            }
            fillUserList();
            // The room's row counts who the server says is in it: a room the
            // server never listed was counted from our own join alone.
            if (roster.selected() >= 0) {
                const auto listed = static_cast<std::int32_t>(std::min(event.users.size(), std::size_t{0x7FFFFFFF}));
                const std::int32_t counted = roster.rooms()[static_cast<std::size_t>(roster.selected())].users;
                if (listed > 0 && listed != counted)
                    changeChannelUsers(listed - counted);
            }
            break;
        case Kind::ChannelMessage:
            if (!(event.flags & 4))
                addChatLine("<" + event.nick + "> " + decoded(event.text), 6);
            break;
        case Kind::ChannelAction:
            if (!(event.flags & 4))
                addChatLine(event.nick + " " + decoded(event.text), 13);
            break;
        case Kind::PrivateMessage:
            if (!(event.flags & 0x8004))
                line("ZubChat.c:Privatemessage", {event.nick, decoded(event.text)}, 7);
            break;
        case Kind::PrivateAction:
            if (!(event.flags & 0x8004))
                line("ZubChat.c:PrivateAction", {event.nick, decoded(event.text)}, 13);
            break;
        case Kind::Kicked: {
            const bool self = isSelf(event.flags);
            removeRosterUser(event.nick, self,
                             self ? format("ZubChat.c:YouWereKicked", {event.from})
                                  : format("ZubChat.c:Kicked", {event.from, event.nick}));
            break;
        }
        case Kind::Topic:
            addChatLine(decoded(qor::lobby::printableText(event.text)), 9);
            break;
        case Kind::JoinRefused:
            addChatLine(text(errorKey(event.text)), 9);
            break;
        case Kind::LoggedIn:
            break;
    }
}

} // namespace qorsdl
