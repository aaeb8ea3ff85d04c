#pragma once

#include "qor/lobby/lobby_settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::lobby {

// One login of the host listing: log in, open the game channel named after
// the host, post the game's record as its topic (again whenever it changes),
// answer the server's pings; leave when told.
class ListingSession {
public:
    enum class State : std::uint8_t { LoggingIn = 0, Joining = 1, Listed = 2, Finished = 3 };

    // A nick or password that cannot go in the login lines, or a nick too long
    // for the channel's line, finishes the session at once with nothing queued.
    ListingSession(std::string nick, std::string_view password, std::uint32_t joinValue,
                   const LobbySettings& settings = {});

    void receive(const std::uint8_t* bytes, std::size_t count);
    void onLine(std::string_view line);
    void setTopic(const std::uint8_t* bytes, std::size_t count);
    void postTopic();
    void leave();
    // Ends the session with a reason of the connection's own.
    void finish(std::string status);
    std::vector<std::string> takeOutgoing();

    const std::string& nick() const { return nick_; }
    const std::string& channel() const { return channel_; }
    State state() const { return state_; }
    const std::string& status() const { return status_; }
    // The server does not know JOINGAME: no later attempt can list the game.
    bool unsupported() const { return unsupported_; }
    static constexpr const char* kUnsupportedText = "this lobby server cannot list games";
    const std::string& topic() const { return topic_; }
    std::size_t bufferedBytes() const { return receiveBuffer_.size(); }
    const std::vector<std::string>& outgoing() const { return outgoing_; }

private:
    std::string nick_;
    std::string channel_;
    std::uint32_t joinValue_ = 0;
    State state_ = State::LoggingIn;
    std::string status_;
    bool unsupported_ = false;
    std::string receiveBuffer_;
    std::vector<std::string> outgoing_;
    std::string topic_;
    std::string postedTopic_;
};

// The line that opens the game channel, or nothing when the channel's name
// would not fit the line's 159 characters.
std::optional<std::string> joinGameLine(std::string_view channel, std::uint32_t joinValue);

} // namespace qor::lobby
