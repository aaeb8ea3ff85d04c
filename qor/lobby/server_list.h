#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The player's list of game servers (servers.txt): one host name or address a
// line, optionally with a colon and a port; "#" starts a comment.
namespace qor::lobby {

// The entries of the file's text, in file order: comments dropped, trailing
// white space and then leading spaces and tabs removed, empty lines dropped.
std::vector<std::string> parseServerList(std::string_view text);

struct ServerEntry {
    std::string host;
    std::uint16_t port = 0;
};

// An entry's host and port: the port is the leading decimal digits after the
// last colon (at least one, 1 to 65535; what follows them is ignored), 18590
// without a colon. Nothing for an empty or bad port.
std::optional<ServerEntry> splitServerEntry(std::string_view entry);

} // namespace qor::lobby
