#pragma once

// The abstract brain: once per new world frame it reads the view and acts
// through the body. It must keep neither beyond the call.

#include <cstdint>

namespace qor::bot {

struct WorldView;
class BotBody;

// The order byte a squad gives each bot in team games.
enum SquadOrder : std::uint8_t {
    orderNone = 0,
    orderGuard = 1,
    orderAttack = 2,
    orderFollow = 3,
    orderHunt = 4,
    orderEscort = 5,
};

class Brain {
public:
    virtual ~Brain() = default;
    virtual void think(const WorldView& view, BotBody& body) = 0;
};

} // namespace qor::bot
