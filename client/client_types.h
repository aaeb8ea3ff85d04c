#pragma once

// The records the protocol client shares with its owner: the player it
// presents, the events it raises, the state of its join, its map download,
// the map vote and what its input tick sent.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::client {

struct PlayerProfile {
    std::string name;
    std::uint8_t playerClass = 0; // 0 warrior, 1 wizard, 2 conjurer
    std::uint8_t female = 0;
    std::string serial;
    std::string account;
    std::string password; // sent only when the host asks for one
    std::uint32_t viewWidth = 640, viewHeight = 480;
    std::array<std::uint8_t, 20> appearance{};
    std::uint8_t quest = 0;
};

struct ClientEvent {
    enum Kind : std::uint8_t { Log = 0, InGame, Chat, Joined, Left, Motd, Notice, Disconnected, Kill };
    std::uint8_t kind = Log;
    std::string text;
    std::uint16_t id = 0;
    std::string name;
    bool team = false;
    std::uint16_t killer = 0;
    std::uint16_t killerExtra = 0;
    std::uint16_t damageKind = 0;
    std::uint8_t damageType = 0;
    std::uint8_t informType = 255;
    std::uint8_t chatFlags = 0;
};

// "log", "in game", ... as owners show an event's kind; "?" for others.
const char* eventKindName(std::uint8_t kind);

enum class ClientState : std::uint8_t { Idle = 0, Joining, AwaitingMap, Downloading, InGame, Leaving, Left, Failed };

enum class LeaveReason : std::uint8_t { None = 0, User, HostEnded, ServerClosed, Kicked, TimedOut, EndGame };

struct InputRecord {
    std::uint32_t ticks = 0;
    std::uint8_t moving = 0;
    std::uint8_t facing = 0;
    bool action = false;
    std::optional<std::pair<std::int32_t, std::int32_t>> cursor;
};

struct MapDownload {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint16_t nextChunk = 1;
    bool active = false;
    std::vector<std::uint8_t> data;
    std::map<std::uint16_t, std::vector<std::uint8_t>> stash;
    std::uint64_t stashedBytes = 0;
};

struct MapObject {
    std::uint16_t type = 0;
    float x = 0, y = 0;
    std::uint32_t extent = 0;
    std::uint32_t flags = 0x01000000;
    std::uint8_t headerByte = 0;
    std::vector<std::uint8_t> data;
};

struct IncomingTransfer {
    std::uint8_t remoteId = 0;
    std::string name;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> data;
    std::uint16_t nextChunk = 0;
};

struct MapVoteState {
    bool open = false;
    std::uint8_t rule = 0;
    std::vector<std::string> maps;
    std::vector<std::int32_t> counts;
    std::uint32_t playerCount = 0;
    std::int32_t myVote = 0;
    bool myVoteKnown = false;
    std::uint32_t endTime = 0;
    std::int32_t winner = 0;
    bool winnerKnown = false;
    std::uint32_t changes = 0;
    bool offered = false;
};

} // namespace qor::client
