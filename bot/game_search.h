#pragma once

// What the squad asks of a game finder: the games a search over one server
// found, each with whether it answered and whether it speaks the extension.
// Until the program's finder is plugged in, the default finds nothing.

#include "qor/net/endpoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::bot {

struct FoundGame {
    qor::net::Endpoint endpoint;
    bool answered = false;
    int playerCount = 0;
    int maxPlayers = 0;
    bool speaksExtension = false;
};

class GameSearch {
public:
    virtual ~GameSearch() = default;
    // Starts a new search: every listed server is pinged.
    virtual void refresh(std::uint32_t now) = 0;
    // Sends pending pings and reads answers.
    virtual void poll(std::uint32_t now) = 0;
    virtual const std::vector<FoundGame>& games() const = 0;
};

// Makes a search over the one server of the text ("127.0.0.1:18590").
using GameSearchMaker = std::function<std::unique_ptr<GameSearch>(const std::string& server)>;

// A search that finds nothing: no count, no answer.
std::unique_ptr<GameSearch> findNothing(const std::string& server);

} // namespace qor::bot
