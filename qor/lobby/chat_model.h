#pragma once

#include "qor/lobby/lobby_event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The model behind the lobby chat screen: the rooms one can join, the room
// selected, and the users of the channel one is in.
namespace qor::lobby {

struct LobbyRoom {
    std::string name;       // the channel as listed, without '#'
    std::int32_t room = 0;  // 1 to 53
    std::int32_t group = 0; // from 1
    std::int32_t users = 0;
    std::int32_t weight = 0;
};

// The (room, group) of a lobby room's channel name ("Lob_37_" and an index),
// or nothing when the name is no lobby room.
std::optional<std::pair<std::int32_t, std::int32_t>> parseLobbyChannel(std::string_view name);

// The channel name of the lobby room with that index ("Lob_37_0" for the first).
std::string lobbyRoomName(std::int32_t index);

// The lines of a text cut at CR, LF or CR LF; an empty line becomes one space.
std::vector<std::string> splitTextLines(std::string_view text);

class ChatModel {
public:
    // Where the room went, or -1 when the row is no lobby room.
    std::int32_t addRoom(const ChannelEntry& entry);
    void clearRooms();
    std::int32_t selectRoom(std::string_view name);
    std::int32_t addToSelected(std::int32_t delta, bool& removed);
    std::int32_t pickRoom(std::int32_t hint) const;
    std::int32_t addUser(const LobbyUser& user);
    std::int32_t removeUser(std::string_view nick);
    void clearUsers() { users_.clear(); }

    const std::vector<LobbyRoom>& rooms() const { return rooms_; }
    std::int32_t selected() const { return selected_; }
    const std::vector<LobbyUser>& users() const { return users_; }

private:
    std::vector<LobbyRoom> rooms_;
    std::int32_t selected_ = -1;
    std::vector<LobbyUser> users_;
};

} // namespace qor::lobby
