#pragma once

#include "qor/lobby/lobby_event.h"
#include "qor/lobby/lobby_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::lobby {

// One login to the lobby as a line protocol: the lines to send, the replies
// read, the current channel with its users, a list under way and the events
// for the menus. It never touches a socket: its owner feeds it the bytes
// received and takes the lines to send.
class LobbyProtocol {
public:
    enum class State : std::uint8_t { LoggingIn = 0, LoggedIn = 1, Failed = 2 };

    // Queues the login lines. A nick or password that cannot go in them fails
    // the protocol at once, with nothing queued.
    LobbyProtocol(std::string nick, std::string_view scrambledPassword, const LobbySettings& settings = {});

    // Appends the bytes and reads every line they finish.
    void receive(const std::uint8_t* bytes, std::size_t count);
    void receive(std::string_view bytes) { receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); }
    void feed(std::string_view bytes) { receive(bytes); }
    // Reads one line, without its line end.
    void onLine(std::string_view line);

    std::vector<LobbyEvent> takeEvents();
    std::vector<std::string> takeOutgoing();
    void fail(std::string message, bool refused);
    void queueQuit();

    // Commands; each queues its line and returns true, or returns false and
    // changes nothing when it may not be sent now or its words could break
    // the line.
    bool names();
    bool part();
    bool join(std::string_view name);
    bool list(std::int32_t type);
    bool say(std::string_view text);
    bool sayAction(std::string_view text);
    bool whisper(const std::vector<std::string>& nicks, std::string_view text);
    bool whisperAction(const std::vector<std::string>& nicks, std::string_view text);

    const LobbyUser* findUser(std::string_view nick) const;
    void removeUser(std::string_view nick);
    bool isCurrentChannel(std::string_view name) const;

    const std::string& nick() const { return nick_; }
    State state() const { return state_; }
    const std::string& error() const { return error_; }
    bool refused() const { return refused_; }
    const std::string& channel() const { return channel_; }
    bool joining() const { return joining_; }
    bool listing() const { return listing_; }
    // Counts the lists asked for, so an owner timing one can tell a new list
    // from the one it was timing.
    std::uint32_t listSerial() const { return listSerial_; }
    // Ends the list under way as a list the server did not give: a ListDone
    // with what was collected and `reason` as its text.
    void endList(std::string reason);
    const std::vector<LobbyUser>& users() const { return users_; }
    std::size_t pendingUserCount() const { return pendingUsers_.size(); }
    std::size_t waitingEvents() const { return events_.size(); }
    std::size_t motdSize() const { return motd_.size(); }
    std::size_t bufferedBytes() const { return receiveBuffer_.size(); }
    const std::vector<std::string>& outgoing() const { return outgoing_; }

private:
    void onLoginLine(std::string_view command, std::string_view params, std::string_view line);
    void onJoin(std::string_view sender, std::string_view params);
    void onLeave(std::string_view sender, std::string_view channel);
    void onKick(std::string_view sender, std::string_view params);
    void onNames(std::string_view params);
    void onEndOfNames(std::string_view params);
    void onChat(std::string_view sender, std::string_view params);
    void onChannelRow(std::string_view params);
    bool namesTheList(std::string_view params) const;
    void push(LobbyEvent event, bool answersUs);
    bool queueLine(std::string line);
    bool isSelf(std::string_view name) const;

    std::string nick_;
    std::string channelKey_;
    State state_ = State::LoggingIn;
    std::string error_;
    bool refused_ = false;
    std::string receiveBuffer_;
    std::vector<std::string> outgoing_;
    std::vector<LobbyEvent> events_;
    std::string motd_;
    std::string channel_;
    bool joining_ = false;
    std::vector<LobbyUser> users_;
    std::vector<LobbyUser> pendingUsers_;
    std::int32_t listType_ = 0;
    bool listing_ = false;
    std::uint32_t listSerial_ = 0;
    std::vector<ChannelEntry> channels_;
    std::vector<GameInfo> games_;
};

} // namespace qor::lobby
