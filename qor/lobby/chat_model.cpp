#include "qor/lobby/chat_model.h"

#include "qor/core/ascii_case.h"
#include "qor/lobby/line_words.h"
#include "qor/lobby/lobby_settings.h"

namespace qor::lobby {

namespace {

constexpr std::int32_t kRoomsPerGroup = 53;
constexpr std::uint32_t kRoomFull = 24;

bool isOperator(const LobbyUser& user) {
    return (user.flags & kUserOperator) != 0;
}

} // namespace

std::string lobbyRoomName(std::int32_t index) {
    return "Lob_" + std::to_string(kGameNumber) + "_" + std::to_string(index);
}

std::optional<std::pair<std::int32_t, std::int32_t>> parseLobbyChannel(std::string_view name) {
    name = withoutLeading(name, '#');
    const std::string prefix = "Lob_" + std::to_string(kGameNumber) + "_";
    if (!name.starts_with(prefix))
        return std::nullopt;
    std::int32_t index = parseInt(name.substr(prefix.size()));
    if (index < 0)
        index = 0;
    return std::pair{index % kRoomsPerGroup + 1, index / kRoomsPerGroup + 1};
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        const std::string_view piece = text.substr(start, i - start);
        lines.emplace_back(piece.empty() ? std::string(" ") : std::string(piece));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::int32_t ChatModel::addRoom(const ChannelEntry& entry) {
    if (entry.type != 0)
        return -1;
    const auto pair = parseLobbyChannel(entry.name);
    if (!pair)
        return -1;
    LobbyRoom room{entry.name, pair->first, pair->second, entry.users, entry.weight};
    const auto weight = static_cast<std::uint32_t>(room.weight);
    std::size_t at = 0;
    for (; at < rooms_.size(); ++at) {
        const auto other = static_cast<std::uint32_t>(rooms_[at].weight);
        if (other < weight || (other == weight && !qor::lessIgnoringCase(rooms_[at].name, room.name)))
            break;
    }
    rooms_.insert(rooms_.begin() + static_cast<std::ptrdiff_t>(at), std::move(room));
    const auto index = static_cast<std::int32_t>(at);
    if (selected_ >= 0 && index <= selected_)
        ++selected_;
    return index;
}

void ChatModel::clearRooms() {
    rooms_.clear();
    selected_ = -1;
}

std::int32_t ChatModel::selectRoom(std::string_view name) {
    selected_ = -1;
    if (rooms_.empty() || name.empty())
        return -1;
    for (std::size_t i = 0; i < rooms_.size(); ++i) {
        if (equalsIgnoringCase(rooms_[i].name, name)) {
            selected_ = static_cast<std::int32_t>(i);
            break;
        }
    }
    return selected_;
}

std::int32_t ChatModel::addToSelected(std::int32_t delta, bool& removed) {
    removed = false;
    if (selected_ < 0)
        return -1;
    const std::int32_t index = selected_;
    LobbyRoom& room = rooms_[static_cast<std::size_t>(index)];
    room.users = static_cast<std::int32_t>(static_cast<std::uint32_t>(room.users) + static_cast<std::uint32_t>(delta));
    if (room.users == 0) {
        rooms_.erase(rooms_.begin() + index);
        selected_ = -1;
        removed = true;
    }
    return index;
}

std::int32_t ChatModel::pickRoom(std::int32_t hint) const {
    for (std::size_t i = 0; i < rooms_.size(); ++i)
        if (static_cast<std::uint32_t>(rooms_[i].users) <= kRoomFull)
            return static_cast<std::int32_t>(i);
    if (hint >= 0 && static_cast<std::size_t>(hint) < rooms_.size())
        return hint;
    return -1;
}

std::int32_t ChatModel::addUser(const LobbyUser& user) {
    std::size_t at = 0;
    for (; at < users_.size(); ++at) {
        const LobbyUser& other = users_[at];
        if (isOperator(user) && !isOperator(other))
            break;
        if (isOperator(user) == isOperator(other) && !qor::lessIgnoringCase(other.name, user.name))
            break;
    }
    users_.insert(users_.begin() + static_cast<std::ptrdiff_t>(at), user);
    return static_cast<std::int32_t>(at);
}

std::int32_t ChatModel::removeUser(std::string_view nick) {
    for (std::size_t i = 0; i < users_.size(); ++i) {
        if (equalsIgnoringCase(users_[i].name, nick)) {
            users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace qor::lobby
