#pragma once

#include "qor/net/endpoint.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lobby service as every connection to it sees it: where it is, the
// values its login and chat carry, and the five lines that open a login.
namespace qor::lobby {

// The service listens here.
inline constexpr std::uint16_t kLobbyPort = 4000;
// This game's number on the service: in list requests, game channels and room names.
inline constexpr int kGameNumber = 37;

using Resolver = std::function<std::optional<net::Endpoint>(std::string_view host, std::uint16_t port)>;

struct LobbySettings {
    // Empty: no server is set, and nothing connects.
    std::string hostName;
    std::uint16_t port = kLobbyPort;
    std::string serverPassword = "bralmoqiduv";
    std::string channelKey = "fenwuda4";
    // Where players register a name with the service, and the page that
    // gives a registered name its game password; empty when no setting
    // names them.
    std::string webSite;
    std::string passwordPage;
    // When set, connections go here without looking the host name up.
    std::optional<net::Endpoint> endpoint;
    // Looks a host name up; runs on a worker thread. Empty: the system resolver.
    Resolver resolve;
};

// Reads the program's lobby server setting: a host name, or "host:port"
// (the service's port when none is given). Gives the reason when the text is
// no such thing; an empty text sets no server.
std::optional<std::string> setLobbyServer(std::string_view text, LobbySettings& settings);

// The five login lines, without line ends.
std::vector<std::string> loginLines(std::string_view nick, std::string_view scrambledPassword,
                                    const LobbySettings& settings = {});

// Why these values cannot make login lines (a line break or a space would cut
// a line in two or shift its words), or nothing when they can. The text names
// what is wrong and never holds the values themselves.
std::optional<std::string> loginProblem(std::string_view nick, std::string_view password,
                                        const LobbySettings& settings = {});

} // namespace qor::lobby
