#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::net {

// Which way a message travels; its size may differ by direction.
enum class Direction : std::uint8_t {
    ServerToClient = 0,
    ClientToServer = 1,
};

// A size of 0xFFFF in the tables means "variable".
inline constexpr std::uint16_t kVariableSize = 0xFFFF;

struct MessageInfo {
    std::string_view name;
    std::string_view direction; // "transport", "S->C", "C->S", "S->C / C->S" or "-"
    std::uint16_t sizeToClient; // whole message, code byte included; 0 = never that way
    std::uint16_t sizeToServer;
    std::uint16_t size; // direction-free size (the transport messages' only size)
};

struct SubMessageInfo {
    std::uint8_t code;
    std::uint8_t subCode;
    std::string_view name;
    std::uint16_t sizeToClient;
    std::uint16_t sizeToServer;
};

const MessageInfo& messageInfo(std::uint8_t code);
// The row of the sub-message table with this code and sub-code (no two rows
// share them), or nullptr.
const SubMessageInfo* subMessageInfo(std::uint8_t code, std::uint8_t subCode);

// Length of the message that starts at `data`, or 0 when no complete message
// is there. 0xFFFF for MSG_UPDATE_STREAM, whose length only its reader knows.
std::uint16_t messageLength(const std::uint8_t* data, std::size_t available, Direction direction);

// Cuts a buffer to the fixed table size of the message it starts with.
std::vector<std::uint8_t> trimToMessageSize(std::vector<std::uint8_t> bytes, Direction direction);

} // namespace qor::net
