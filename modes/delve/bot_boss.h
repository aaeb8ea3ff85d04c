#pragma once

// A champion guardian: a computer player that joins the host over the
// loopback address like any client, with its own two sockets, pumped on the
// host thread.

#include "bot/bot.h"
#include "bot/item_kinds.h"
#include "qor/net/udp_socket.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qor::server {

struct BotBoss {
    std::unique_ptr<qor::bot::Bot> bot;
    qor::net::UdpSocket lobbySocket, gameSocket;
    std::string name;
    std::uint8_t playerClass = 0;
    std::uint32_t setupFrame = 0;
    bool champion = false;
    std::uint32_t downFrame = 0;
    std::uint8_t team = 0; // its game team's id, 0 none
    bool dismissed = false;
    std::uint32_t dismissedAt = 0;
    // Whether its name was put on the access list (only that entry goes).
    bool allowed = false;
};

} // namespace qor::server
