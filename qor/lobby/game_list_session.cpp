#include "qor/lobby/game_list_session.h"

#include "qor/lobby/game_topic.h"
#include "qor/lobby/line_framing.h"
#include "qor/lobby/line_safety.h"
#include "qor/lobby/line_words.h"
#include "qor/lobby/lobby_limits.h"

#include <cstdio>
#include <utility>

namespace qor::lobby {

std::string listNick(std::uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "QoRList%02x", static_cast<unsigned>(n & 0xFF));
    return text;
}

ListLogin listLogin(std::string_view configuredNick, std::string_view configuredPassword, std::uint32_t n) {
    if (!configuredNick.empty())
        return {std::string(configuredNick), std::string(configuredPassword)};
    std::string nick = listNick(n);
    return {nick, nick};
}

GameListSession::GameListSession(std::string nick, std::string password, const LobbySettings& settings)
    : nick_(std::move(nick)) {
    if (password.empty())
        password = nick_;
    if (auto problem = loginProblem(nick_, password, settings))
        end(std::move(*problem));
    else
        outgoing_ = loginLines(nick_, password, settings);
    wipe(password);
}

void GameListSession::receive(const std::uint8_t* bytes, std::size_t count) {
    if (state_ == State::Done || state_ == State::Error)
        return;
    if (!splitLines(receiveBuffer_, bytes, count, [this](std::string_view line) { onLine(line); }))
        end(kLineTooLongText);
}

void GameListSession::onLine(std::string_view line) {
    if (state_ == State::Done || state_ == State::Error || line.empty())
        return;
    std::string_view rest = line;
    if (rest.front() == ':') {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos || space + 1 >= rest.size())
            return;
        rest.remove_prefix(space + 1);
    }
    const std::string_view command = nextToken(rest);
    if (command == "PING") {
        outgoing_.push_back("PONG " + withoutLineBreaks(rest));
    } else if (command == "ERROR") {
        end(printableText(line));
    } else if (command == "376") {
        if (state_ == State::LoggingIn) {
            outgoing_.push_back("LIST -1 " + std::to_string(kGameNumber));
            state_ = State::Listing;
        }
    } else if (command == "372") {
        if (state_ == State::LoggingIn && line.find("Invalid Password") != std::string_view::npos) {
            const std::size_t mark = line.find(":- ");
            end(printableText(mark == std::string_view::npos ? line : line.substr(mark + 3)));
        }
    } else if (command == "326") {
        if (games_.size() < kMaxGameRows)
            if (auto game = parseGameLine(line))
                games_.push_back(std::move(*game));
    } else if (command == "323") {
        if (state_ == State::Listing) {
            outgoing_.emplace_back("QUIT");
            state_ = State::Done;
        }
    } else if (command.size() == 3 && (command.front() == '4' || command.front() == '5')) {
        if (state_ == State::Listing) {
            std::string reason = printableText(afterColon(rest));
            end("the lobby server refused the game list" + (reason.empty() ? std::string() : ": " + reason));
        } else {
            end(printableText(line));
        }
    }
}

std::vector<std::string> GameListSession::takeOutgoing() {
    return std::exchange(outgoing_, {});
}

std::vector<GameInfo> GameListSession::takeGames() {
    return std::exchange(games_, {});
}

void GameListSession::end(std::string text) {
    state_ = State::Error;
    errorText_ = std::move(text);
}

} // namespace qor::lobby
