#include "qor/lobby/lobby_protocol.h"

#include "qor/core/ascii_case.h"
#include "qor/lobby/chat_text.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/line_framing.h"
#include "qor/lobby/line_safety.h"
#include "qor/lobby/line_words.h"
#include "qor/lobby/lobby_limits.h"

#include <algorithm>
#include <utility>

namespace qor::lobby {

namespace {

constexpr std::int32_t kRoomListType = -99999;
constexpr std::string_view kAction =
    "\x01"
    "ACTION";

bool isJoinRefusal(std::string_view command) {
    return command == "403" || command == "471" || command == "473" || command == "474" || command == "475";
}

// A channel parameter, written "#name" or, as the last parameter, ":#name".
std::string_view channelWord(std::string_view word) {
    return withoutLeading(withoutLeading(word, ':'), '#');
}

bool isErrorNumeric(std::string_view command) {
    return command.size() == 3 && (command.front() == '4' || command.front() == '5');
}

// The bytes after the first ":- " of the line, or nothing.
std::optional<std::string_view> afterMotdMark(std::string_view line) {
    const std::size_t mark = line.find(":- ");
    if (mark == std::string_view::npos)
        return std::nullopt;
    return line.substr(mark + 3);
}

std::string chatLine(std::string_view target, std::string_view text, bool action) {
    std::string line = "PRIVMSG ";
    line += target;
    line += " :";
    if (action)
        line += kAction;
    line += text;
    if (action)
        line += '\x01';
    return line;
}

bool nicksSafe(const std::vector<std::string>& nicks) {
    return !nicks.empty() &&
           std::all_of(nicks.begin(), nicks.end(), [](const std::string& n) { return isNickSafe(n); });
}

} // namespace

LobbyProtocol::LobbyProtocol(std::string nick, std::string_view scrambledPassword, const LobbySettings& settings)
    : nick_(std::move(nick)), channelKey_(settings.channelKey) {
    if (auto problem = loginProblem(nick_, scrambledPassword, settings)) {
        fail(std::move(*problem), false);
        return;
    }
    outgoing_ = loginLines(nick_, scrambledPassword, settings);
}

void LobbyProtocol::receive(const std::uint8_t* bytes, std::size_t count) {
    if (state_ == State::Failed)
        return;
    if (!splitLines(receiveBuffer_, bytes, count, [this](std::string_view line) { onLine(line); }))
        fail(kLineTooLongText, false);
}

void LobbyProtocol::onLine(std::string_view line) {
    if (state_ == State::Failed || line.empty())
        return;
    std::string_view rest = line;
    std::string_view sender;
    if (rest.front() == ':') {
        sender = nextToken(rest).substr(1);
        sender = sender.substr(0, sender.find('!'));
    }
    const std::string_view command = nextToken(rest);
    const std::string_view params = rest;

    if (command == "PING") {
        outgoing_.push_back("PONG " + withoutLineBreaks(params));
        return;
    }
    if (command == "ERROR") {
        fail(printableText(line), state_ == State::LoggingIn);
        return;
    }
    if (state_ == State::LoggingIn) {
        onLoginLine(command, params, line);
        return;
    }

    if (command == "321")
        return;
    if (isJoinRefusal(command)) {
        const bool asked = joining_;
        joining_ = false;
        LobbyEvent event;
        event.kind = LobbyEvent::Kind::JoinRefused;
        event.text = std::string(command);
        push(std::move(event), asked);
        return;
    }
    if (command == "327") {
        if (listing_)
            onChannelRow(params);
        return;
    }
    if (command == "326") {
        if (listing_ && games_.size() < kMaxGameRows)
            if (auto game = parseGameLine(line))
                games_.push_back(std::move(*game));
        return;
    }
    if (command == "323") {
        if (listing_)
            endList({});
        return;
    }
    if (listing_ && isErrorNumeric(command) && namesTheList(params)) {
        // A server that refuses the list sends no 323: the list ends here,
        // with the server's words, or the menus would wait on it for good.
        std::string_view words = params;
        std::string reason = printableText(afterColon(words));
        endList(reason.empty() ? printableText(line) : std::move(reason));
        return;
    }
    if (command == "JOIN") {
        onJoin(sender, params);
    } else if (command == "PART") {
        std::string_view words = params;
        onLeave(sender, channelWord(nextToken(words)));
    } else if (command == "QUIT") {
        const std::string current = channel_;
        onLeave(sender, current);
    } else if (command == "KICK") {
        onKick(sender, params);
    } else if (command == "TOPIC") {
        std::string_view words = params;
        const std::string_view target = channelWord(nextToken(words));
        if (!isCurrentChannel(target))
            return;
        LobbyEvent event;
        event.kind = LobbyEvent::Kind::Topic;
        event.channel = channel_;
        // Raw: a game's topic is a packed record whose control bytes carry
        // it; whoever shows the text cleans it.
        event.text = std::string(afterColon(words));
        push(std::move(event), false);
    } else if (command == "353") {
        onNames(params);
    } else if (command == "366") {
        onEndOfNames(params);
    } else if (command == "PRIVMSG") {
        onChat(sender, params);
    }
}

void LobbyProtocol::onLoginLine(std::string_view command, std::string_view params, std::string_view line) {
    if (command.size() != 3)
        return;
    if (command == "372" && line.size() > 15 && line.find("Invalid Password") != std::string_view::npos) {
        const auto notice = afterMotdMark(line);
        fail(printableText(notice ? *notice : line), true);
        return;
    }
    if (command == "372" || command == "375" || command == "377") {
        // Servers write the text as ":- text" or as ":text".
        const std::size_t colon = params.find(':');
        if (colon == std::string_view::npos)
            return;
        std::string_view piece = params.substr(colon + 1);
        if (piece.starts_with("- "))
            piece.remove_prefix(2);
        std::string text = printableText(piece);
        // A message of the day past its bound loses its later lines.
        if (motd_.size() + text.size() + 2 <= kMaxMotd) {
            motd_ += text;
            motd_ += "\r\n";
        }
        return;
    }
    if (command == "376") {
        state_ = State::LoggedIn;
        LobbyEvent event;
        event.kind = LobbyEvent::Kind::LoggedIn;
        event.text = std::exchange(motd_, {});
        push(std::move(event), true);
        return;
    }
    if (isErrorNumeric(command))
        fail(printableText(line), true);
}

void LobbyProtocol::onJoin(std::string_view sender, std::string_view params) {
    std::string_view words = params;
    std::string_view last;
    while (!words.empty()) {
        const std::string_view word = nextToken(words);
        if (!word.empty())
            last = word;
    }
    const std::string_view joined = withoutLeading(withoutLeading(last, ':'), '#');
    LobbyEvent event;
    event.kind = LobbyEvent::Kind::Joined;
    event.channel = std::string(joined);
    event.nick = std::string(sender);
    if (isSelf(sender)) {
        const bool asked = joining_;
        channel_ = std::string(joined);
        joining_ = false;
        users_.clear();
        pendingUsers_.clear();
        event.flags = kUserSelf;
        push(std::move(event), asked);
        return;
    }
    if (!isCurrentChannel(joined))
        return;
    removeUser(sender);
    if (users_.size() < kMaxUsers)
        users_.push_back(LobbyUser{std::string(sender), 0});
    push(std::move(event), false);
}

void LobbyProtocol::onLeave(std::string_view sender, std::string_view left) {
    LobbyEvent event;
    event.kind = LobbyEvent::Kind::Left;
    event.channel = std::string(left);
    if (isSelf(sender)) {
        event.nick = std::string(sender);
        event.flags = kUserSelf;
        if (isCurrentChannel(left)) {
            channel_.clear();
            users_.clear();
        }
        push(std::move(event), false);
        return;
    }
    const LobbyUser* user = findUser(sender);
    if (user == nullptr || !isCurrentChannel(left))
        return;
    event.nick = user->name;
    event.flags = user->flags;
    removeUser(sender);
    push(std::move(event), false);
}

void LobbyProtocol::onKick(std::string_view sender, std::string_view params) {
    std::string_view words = params;
    const std::string_view target = channelWord(nextToken(words));
    const std::string_view kicked = nextToken(words);
    if (!isCurrentChannel(target))
        return;
    LobbyEvent event;
    event.kind = LobbyEvent::Kind::Kicked;
    event.channel = std::string(target);
    event.nick = std::string(kicked);
    event.from = std::string(sender);
    if (isSelf(kicked)) {
        event.flags = kUserSelf;
        channel_.clear();
        users_.clear();
        push(std::move(event), true);
        return;
    }
    removeUser(kicked);
    push(std::move(event), false);
}

void LobbyProtocol::onNames(std::string_view params) {
    const std::size_t colon = params.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view head = params.substr(0, colon);
    nextToken(head);
    nextToken(head);
    const std::string_view target = withoutLeading(nextToken(head), '#');
    if (!isCurrentChannel(target))
        return;
    std::string_view names = params.substr(colon + 1);
    while (!names.empty() && pendingUsers_.size() < kMaxUsers) {
        std::string_view word = nextToken(names);
        if (word.empty())
            continue;
        LobbyUser user;
        if (word.front() == '@') {
            user.flags = kUserOperator;
            word.remove_prefix(1);
        } else if (word.front() == '+') {
            user.flags = kUserVoice;
            word.remove_prefix(1);
        }
        word = word.substr(0, word.find(','));
        if (isSelf(word))
            user.flags |= kUserSelf;
        user.name = std::string(word);
        pendingUsers_.push_back(std::move(user));
    }
}

void LobbyProtocol::onEndOfNames(std::string_view params) {
    std::string_view words = params;
    nextToken(words);
    const std::string_view target = withoutLeading(nextToken(words), '#');
    if (!isCurrentChannel(target))
        return;
    users_ = std::exchange(pendingUsers_, {});
    LobbyEvent event;
    event.kind = LobbyEvent::Kind::Names;
    event.channel = channel_;
    event.users = users_;
    push(std::move(event), false);
}

void LobbyProtocol::onChat(std::string_view sender, std::string_view params) {
    std::string_view words = params;
    const std::string_view target = nextToken(words);
    std::string_view text = withoutLeading(words, ':');
    bool action = false;
    if (text.starts_with(kAction)) {
        action = true;
        text.remove_prefix(kAction.size());
        if (!text.empty() && text.back() == '\x01')
            text.remove_suffix(1);
    }
    LobbyEvent event;
    event.text = std::string(text);
    const LobbyUser* user = findUser(sender);
    if (!target.empty() && target.front() == '#') {
        if (user == nullptr || !isCurrentChannel(target.substr(1)))
            return;
        event.kind = action ? LobbyEvent::Kind::ChannelAction : LobbyEvent::Kind::ChannelMessage;
        event.channel = channel_;
    } else {
        event.kind = action ? LobbyEvent::Kind::PrivateAction : LobbyEvent::Kind::PrivateMessage;
    }
    event.nick = user != nullptr ? user->name : std::string(sender);
    event.flags = user != nullptr ? user->flags : 0;
    push(std::move(event), false);
}

void LobbyProtocol::onChannelRow(std::string_view params) {
    std::string_view words = params;
    nextToken(words);
    const std::string_view name = nextToken(words);
    if (name.size() <= 1 || (name.front() != '#' && name.front() != '&'))
        return;
    ChannelEntry row;
    row.name = std::string(name.substr(1));
    row.users = parseInt(nextToken(words));
    row.weight = parseInt(nextToken(words));
    const std::string_view extra = nextToken(words);
    row.extra = parseInt(extra.substr(0, extra.find(':')));
    row.topic = printableText(afterColon(words));
    if ((listType_ == 0 || listType_ == kRoomListType) && channels_.size() < kMaxChannelRows)
        channels_.push_back(std::move(row));
}

void LobbyProtocol::endList(std::string reason) {
    if (!listing_)
        return;
    LobbyEvent event;
    event.kind = LobbyEvent::Kind::ListDone;
    event.channels = std::exchange(channels_, {});
    event.games = std::exchange(games_, {});
    event.text = std::move(reason);
    listing_ = false;
    push(std::move(event), true);
}

// Whether an error reply is about the list: one of the words before its text
// (after the nick it is addressed to) is a word of the LIST line.
bool LobbyProtocol::namesTheList(std::string_view params) const {
    std::string_view head = params.substr(0, params.find(':'));
    nextToken(head);
    const std::string type = listType_ == kRoomListType ? "-1" : std::to_string(listType_);
    const std::string game = std::to_string(kGameNumber);
    while (!head.empty()) {
        const std::string_view word = nextToken(head);
        if (word == "LIST" || word == type || word == game)
            return true;
    }
    return false;
}

void LobbyProtocol::push(LobbyEvent event, bool answersUs) {
    // Past the bound only the answers to what this client asked (the login,
    // a list, a join) still queue: those come at most once per request, so
    // the queue stays bounded while nothing the menus wait for is lost.
    if (event.kind == LobbyEvent::Kind::Names) {
        // A user list replaces every earlier one, so only the newest waits:
        // a server that repeats big lists cannot pile them up.
        std::erase_if(events_, [](const LobbyEvent& waiting) { return waiting.kind == LobbyEvent::Kind::Names; });
    }
    if (events_.size() >= kMaxEvents && !answersUs)
        return;
    events_.push_back(std::move(event));
}

std::vector<LobbyEvent> LobbyProtocol::takeEvents() {
    return std::exchange(events_, {});
}

std::vector<std::string> LobbyProtocol::takeOutgoing() {
    return std::exchange(outgoing_, {});
}

void LobbyProtocol::fail(std::string message, bool refused) {
    state_ = State::Failed;
    error_ = std::move(message);
    refused_ = refused;
}

void LobbyProtocol::queueQuit() {
    outgoing_.emplace_back("QUIT");
}

bool LobbyProtocol::queueLine(std::string line) {
    if (line.size() > kMaxCommandLine || !isLineSafe(line))
        return false;
    outgoing_.push_back(std::move(line));
    return true;
}

bool LobbyProtocol::names() {
    if (state_ != State::LoggedIn || channel_.empty())
        return false;
    return queueLine("NAMES #" + channel_);
}

bool LobbyProtocol::part() {
    if (state_ != State::LoggedIn || channel_.empty())
        return false;
    if (!queueLine("PART #" + channel_))
        return false;
    channel_.clear();
    users_.clear();
    pendingUsers_.clear();
    return true;
}

bool LobbyProtocol::join(std::string_view name) {
    name = withoutLeading(name, '#');
    if (state_ != State::LoggedIn || joining_ || !channel_.empty() || name.empty() || !isWordSafe(name))
        return false;
    if (!queueLine("JOIN #" + std::string(name) + " " + channelKey_))
        return false;
    joining_ = true;
    return true;
}

bool LobbyProtocol::list(std::int32_t type) {
    if (state_ != State::LoggedIn)
        return false;
    const std::string line = type == kRoomListType ? "LIST -1 " + std::to_string(kGameNumber)
                                                   : "LIST " + std::to_string(type) + " " + std::to_string(kGameNumber);
    if (!queueLine(line))
        return false;
    listType_ = type;
    listing_ = true;
    ++listSerial_;
    channels_.clear();
    games_.clear();
    return true;
}

bool LobbyProtocol::say(std::string_view text) {
    if (state_ != State::LoggedIn || channel_.empty())
        return false;
    return queueLine(chatLine("#" + channel_, text, false));
}

bool LobbyProtocol::sayAction(std::string_view text) {
    if (state_ != State::LoggedIn || channel_.empty())
        return false;
    return queueLine(chatLine("#" + channel_, text, true));
}

bool LobbyProtocol::whisper(const std::vector<std::string>& nicks, std::string_view text) {
    if (state_ != State::LoggedIn || !nicksSafe(nicks))
        return false;
    return queueLine(chatLine(joinNicks(nicks), text, false));
}

bool LobbyProtocol::whisperAction(const std::vector<std::string>& nicks, std::string_view text) {
    if (state_ != State::LoggedIn || !nicksSafe(nicks))
        return false;
    return queueLine(chatLine(joinNicks(nicks), text, true));
}

const LobbyUser* LobbyProtocol::findUser(std::string_view name) const {
    for (const LobbyUser& user : users_)
        if (equalsIgnoringCase(user.name, name))
            return &user;
    return nullptr;
}

void LobbyProtocol::removeUser(std::string_view name) {
    std::erase_if(users_, [&](const LobbyUser& user) { return equalsIgnoringCase(user.name, name); });
}

bool LobbyProtocol::isCurrentChannel(std::string_view name) const {
    return !channel_.empty() && equalsIgnoringCase(channel_, name);
}

bool LobbyProtocol::isSelf(std::string_view name) const {
    return equalsIgnoringCase(nick_, name);
}

} // namespace qor::lobby
