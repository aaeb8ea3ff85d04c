#pragma once

// A brain's walk toward a goal: the planned waypoints, the progress watch
// with its side steps and avoided cells, and the waits at links and lifts.

#include "bot/world_view.h"
#include "qor/nav/nav_map.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qor::bot {

struct Route {
    std::vector<PathPoint> waypoints;
    bool unreachable = false;
    float plannedGoal[2] = {-1e9f, -1e9f};
    std::uint32_t plannedFrame = 0;
    float checkpoint[2] = {0, 0};
    int stuck = 0;
    int side = 1;
    bool linkWaiting = false;
    std::uint32_t linkWaitStart = 0;
    std::optional<NavLink> rememberedLink;
    bool liftWaiting = false;
    std::uint32_t liftWaitStart = 0;
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> avoidedCells; // cell -> expiry frame
    CellSet avoidSet;
    bool sideStepping = false;
    std::uint32_t sideStepUntil = 0;
    std::uint8_t sideStepDirection = 0;

    // The move input toward the goal (0: stand or arrived).
    int nextMove(const WorldView& view, float goalX, float goalY, float stop);
    // Drops the waypoints and, when asked, the unreachable flag.
    void clear(bool alsoUnreachable) {
        waypoints.clear();
        if (alsoUnreachable)
            unreachable = false;
    }
    bool isStuck() const { return unreachable || stuck > 90; }

private:
    int reset();
    void avoidAhead(const WorldView& view, std::uint8_t direction, std::uint32_t until);
    int headFor(const WorldView& view, float x, float y);
    int waitAtLink(const WorldView& view, const NavLink& link);
};

} // namespace qor::bot
