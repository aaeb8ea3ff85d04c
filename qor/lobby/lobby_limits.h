#pragma once

#include <cstddef>
#include <cstdint>

// What one lobby connection may hold of the server's bytes. Every number is a
// fixed bound, not a setting: a server that goes past one either ends the
// session with a text that says why, or loses only what lies beyond it.
namespace qor::lobby {

// A line from the server (without its CR LF), finished or not.
inline constexpr std::size_t kMaxServerLine = 8192;
// The message of the day collected during a login.
inline constexpr std::size_t kMaxMotd = 64 * 1024;
// Users of a channel (also the list being collected) and rows of a channel list.
inline constexpr std::size_t kMaxUsers = 4096;
inline constexpr std::size_t kMaxChannelRows = 4096;
// Rows of a game list.
inline constexpr std::size_t kMaxGameRows = 256;
// Events waiting for the owner.
inline constexpr std::size_t kMaxEvents = 4096;
// Bytes queued for a server that does not take them.
inline constexpr std::size_t kMaxSendBuffer = 64 * 1024;
// Bytes one pump reads from the connection.
inline constexpr std::size_t kMaxReadPerPump = 64 * 1024;
// A command line we send, without its CR LF.
inline constexpr std::size_t kMaxCommandLine = 510;

// The failure texts of the bounds.
inline constexpr const char* kLineTooLongText = "the server sent a line longer than 8192 bytes";
inline constexpr const char* kNotReadingText = "the server is not reading";

} // namespace qor::lobby
