#pragma once

#include "qor/lobby/game_info.h"
#include "qor/lobby/lobby_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The game finder's short login to the lobby: log in, ask for this game's
// list, collect one game a row, quit when the list ends.
namespace qor::lobby {

// "QoRList" and the low 8 bits of n as two lower-case hexadecimal digits.
std::string listNick(std::uint32_t n);

struct ListLogin {
    std::string nick;
    std::string password;
};

// The login a game-list session uses: the player's own when a nick is
// configured; else an anonymous nick from `n`, which logs in with the nick as
// its password, so that the player's password never travels with a nick that
// is not theirs.
ListLogin listLogin(std::string_view configuredNick, std::string_view configuredPassword, std::uint32_t n);

class GameListSession {
public:
    enum class State : std::uint8_t { LoggingIn = 0, Listing = 1, Done = 2, Error = 3 };

    // An empty password is replaced by the nick. A nick or password that
    // cannot go in the login lines ends the session in Error at once.
    GameListSession(std::string nick, std::string password, const LobbySettings& settings = {});

    void receive(const std::uint8_t* bytes, std::size_t count);
    void onLine(std::string_view line);
    std::vector<std::string> takeOutgoing();

    const std::string& nick() const { return nick_; }
    State state() const { return state_; }
    const std::string& errorText() const { return errorText_; }
    const std::vector<GameInfo>& games() const { return games_; }
    std::vector<GameInfo> takeGames();
    std::size_t bufferedBytes() const { return receiveBuffer_.size(); }

private:
    void end(std::string text);

    std::string nick_;
    State state_ = State::LoggingIn;
    std::string errorText_;
    std::string receiveBuffer_;
    std::vector<std::string> outgoing_;
    std::vector<GameInfo> games_;
};

} // namespace qor::lobby
