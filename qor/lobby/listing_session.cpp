#include "qor/lobby/listing_session.h"

#include "qor/core/ascii_case.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/line_framing.h"
#include "qor/lobby/line_safety.h"
#include "qor/lobby/line_words.h"
#include "qor/lobby/lobby_limits.h"

#include <utility>

namespace qor::lobby {

namespace {

// The channel line's bound: the service reads it into 160 bytes.
constexpr std::size_t kJoinGameLineMax = 159;

// "421 nick JOINGAME :Unknown command": the command the reply is about.
bool namesJoinGame(std::string_view params) {
    nextToken(params);
    return nextToken(params) == "JOINGAME";
}

} // namespace

std::optional<std::string> joinGameLine(std::string_view channel, std::uint32_t joinValue) {
    std::string line = "JOINGAME ";
    line += channel;
    line += " 1 32 " + std::to_string(kGameNumber) + " 3 1 1 " + std::to_string(joinValue) + " ";
    if (line.size() > kJoinGameLineMax)
        return std::nullopt;
    return line;
}

ListingSession::ListingSession(std::string nick, std::string_view password, std::uint32_t joinValue,
                               const LobbySettings& settings)
    : nick_(std::move(nick)), channel_("#" + nick_ + "'s_game"), joinValue_(joinValue) {
    if (auto problem = loginProblem(nick_, password, settings)) {
        finish(std::move(*problem));
        return;
    }
    if (!joinGameLine(channel_, joinValue_)) {
        finish("the lobby nick is too long for a game channel");
        return;
    }
    outgoing_ = loginLines(nick_, password, settings);
}

void ListingSession::receive(const std::uint8_t* bytes, std::size_t count) {
    if (state_ == State::Finished)
        return;
    if (!splitLines(receiveBuffer_, bytes, count, [this](std::string_view line) { onLine(line); }))
        finish(kLineTooLongText);
}

void ListingSession::onLine(std::string_view line) {
    if (state_ == State::Finished || line.empty())
        return;
    std::string_view rest = line;
    std::string_view sender;
    if (rest.front() == ':') {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos || space + 1 >= rest.size())
            return;
        const std::string_view prefix = rest.substr(1, space - 1);
        sender = prefix.substr(0, prefix.find('!'));
        rest.remove_prefix(space + 1);
    }
    const std::string_view command = nextToken(rest);
    if (command == "PING") {
        outgoing_.push_back("PONG " + withoutLineBreaks(rest));
    } else if (command == "JOIN" || command == "JOINGAME") {
        if (state_ == State::Joining && equalsIgnoringCase(sender, nick_)) {
            state_ = State::Listed;
            postTopic();
        }
    } else if (command == "ERROR") {
        finish(printableText(line));
    } else if (command == "376") {
        if (state_ == State::LoggingIn) {
            state_ = State::Joining;
            outgoing_.push_back(*joinGameLine(channel_, joinValue_));
        }
    } else if (command == "372") {
        if (state_ == State::LoggingIn && line.find("Invalid Password") != std::string_view::npos)
            finish(printableText(line));
    } else if (command == "421" && state_ == State::Joining && namesJoinGame(rest)) {
        unsupported_ = true;
        finish(kUnsupportedText);
    } else if (command.size() == 3 && (command.front() == '4' || command.front() == '5')) {
        if (state_ != State::Listed)
            finish(printableText(line));
    }
}

void ListingSession::setTopic(const std::uint8_t* bytes, std::size_t count) {
    topic_ = encodeGameTopic(bytes, count);
    postTopic();
}

void ListingSession::postTopic() {
    if (state_ != State::Listed || topic_.empty() || topic_ == postedTopic_)
        return;
    std::string line = "TOPIC " + channel_ + " :" + topic_;
    // A record whose packed text would hold a line end is not posted.
    if (!isLineSafe(line) || line.size() > kMaxCommandLine)
        return;
    outgoing_.push_back(std::move(line));
    postedTopic_ = topic_;
}

void ListingSession::leave() {
    if (state_ == State::Joining || state_ == State::Listed)
        outgoing_.push_back("PART " + channel_);
    outgoing_.emplace_back("QUIT");
    state_ = State::Finished;
    status_ = "left";
}

void ListingSession::finish(std::string status) {
    state_ = State::Finished;
    status_ = std::move(status);
}

std::vector<std::string> ListingSession::takeOutgoing() {
    return std::exchange(outgoing_, {});
}

} // namespace qor::lobby
