#pragma once

#include "qor/lobby/game_info.h"

#include <cstdint>
#include <string>
#include <vector>

// What a login to the lobby reports to the menus.
namespace qor::lobby {

inline constexpr std::int32_t kUserOperator = 1;
inline constexpr std::int32_t kUserVoice = 2;
inline constexpr std::int32_t kUserSelf = 0x8000;

struct LobbyUser {
    std::string name;
    std::int32_t flags = 0;

    friend bool operator==(const LobbyUser&, const LobbyUser&) = default;
};

// One row of a channel list.
struct ChannelEntry {
    std::string name; // without its first character ('#' or '&')
    std::int32_t type = 0;
    std::int32_t users = 0;
    std::int32_t weight = 0;
    std::int32_t extra = 0;
    std::string topic;
};

struct LobbyEvent {
    enum class Kind : std::uint8_t {
        LoggedIn = 0,
        ListDone = 1,
        Joined = 2,
        Left = 3,
        Names = 4,
        ChannelMessage = 5,
        ChannelAction = 6,
        PrivateMessage = 7,
        PrivateAction = 8,
        Kicked = 9,
        Topic = 10,
        JoinRefused = 11,
    };

    Kind kind = Kind::LoggedIn;
    std::string channel;
    std::string nick;
    std::int32_t flags = 0;
    std::string from;
    std::string text;
    std::vector<ChannelEntry> channels;
    std::vector<GameInfo> games;
    std::vector<LobbyUser> users;
};

} // namespace qor::lobby
