#include "qorsdl/src/spells/award_flight.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// A segment's direction and length, the length floored so that a segment of
// no length still has one.
std::array<float, 3> along(const AwardFlight::Segment& s) {
    const float dx = s[2] - s[0], dy = s[3] - s[1];
    const float length = std::max(std::hypot(dx, dy), 0.001f);
    return {dx / length, dy / length, length};
}

std::uint32_t glowKind(const AwardFlight& f) {
    return f.ability ? 3u : 0u;
}

} // namespace

std::array<AwardFlight::Segment, AwardFlight::kSegments> awardFlightPath(float fromX, float fromY, float toX,
                                                                         float toY) {
    std::array<AwardFlight::Segment, AwardFlight::kSegments> path{};
    // A cubic Hermite curve leaving up and to the right, arriving down and
    // to the right: tangents (400, -500) and (350, 400).
    const auto at = [&](double t) -> std::array<float, 2> {
        const double x =
            fromX + 400 * t + (3.0 * (toX - fromX) - 1150) * t * t + (2.0 * (fromX - toX) + 750) * t * t * t;
        const double y =
            fromY - 500 * t + (3.0 * (toY - fromY) + 600) * t * t + (2.0 * (fromY - toY) - 100) * t * t * t;
        return {static_cast<float>(std::round(x)), static_cast<float>(std::round(y))};
    };
    std::array<float, 2> previous{fromX, fromY};
    for (int i = 1; i <= AwardFlight::kSegments; ++i) {
        const auto p = i == AwardFlight::kSegments ? std::array<float, 2>{std::round(toX), std::round(toY)}
                                                   : at(static_cast<double>(i) / AwardFlight::kSegments);
        path[static_cast<std::size_t>(i - 1)] = {previous[0], previous[1], p[0], p[1]};
        previous = p;
    }
    return path;
}

AwardFlight makeAwardFlight(std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX,
                            float fromY, float toX, float toY) {
    AwardFlight f;
    f.on = true;
    f.number = number;
    f.ability = ability;
    f.set = set;
    f.slot = slot;
    f.setAfter = setAfter;
    f.path = awardFlightPath(fromX, fromY, toX, toY);
    f.x = f.fromX = fromX;
    f.y = f.fromY = fromY;
    f.targetX = toX;
    f.targetY = toY;
    return f;
}

bool stepAwardFlight(AwardFlight& f, GlowOverlay& glows, float layoutWidth,
                     const std::function<void(std::string_view)>& sound) {
    if (!f.on)
        return false;
    ++f.steps;
    if (f.steps <= AwardFlight::kRestSteps)
        return false;
    const int ix = static_cast<int>(f.x), iy = static_cast<int>(f.y);
    if (!f.burstDone) {
        for (int i = 0; i < 50; ++i)
            glows.spawn(glowKind(f), ix + glows.random(0, 30), iy + glows.random(0, 30), glows.random(-10, 10),
                        glows.random(-10, -1), 1, glows.random(2, 5), glows.random(3, 6), 0, 0);
        if (sound)
            sound("SpellPopOffBook");
        const float speed = layoutWidth >= 1000 ? 10.0f : layoutWidth > 749 ? 8.0f : 6.0f;
        const auto d = along(f.path[0]);
        f.vx = d[0] * speed;
        f.vy = d[1] * speed;
        f.burstDone = true;
    }
    for (int i = 0; i < 2; ++i)
        glows.spawn(glowKind(f), ix + glows.random(0, 30), iy + glows.random(0, 30), 0, 0, 0, glows.random(1, 2),
                    glows.random(2, 4), 1, 1);
    f.x += f.vx;
    f.y += f.vy;
    if (f.x >= f.targetX && f.y >= f.targetY)
        return true;
    const auto& seg = f.path[static_cast<std::size_t>(f.segment)];
    const bool passed = seg[2] >= seg[0] ? f.x >= seg[2] : f.x <= seg[2];
    if (passed) {
        if (f.segment + 1 >= AwardFlight::kSegments)
            return true;
        ++f.segment;
        const float speed = std::hypot(f.vx, f.vy);
        const auto d = along(f.path[static_cast<std::size_t>(f.segment)]);
        f.vx = d[0] * speed;
        f.vy = d[1] * speed;
    }
    return false;
}

std::uint32_t awardStepsDue(std::uint32_t& lastStep, std::uint32_t clock) {
    if (clock < lastStep || clock - lastStep > 30) {
        lastStep = clock;
        return 0;
    }
    return clock - lastStep;
}

void awardPlacedBurst(GlowOverlay& glows, std::uint32_t kind, float fromX, float fromY, float toX, float toY) {
    int x = static_cast<int>(fromX), y = static_cast<int>(fromY);
    const int stepX = (static_cast<int>(toX) - x) / 50, stepY = (static_cast<int>(toY) - y) / 50;
    for (int i = 0; i < 50; ++i) {
        glows.spawn(kind, x + glows.random(0, 30), y - glows.random(0, 30), 0, 0, 1, glows.random(3, 4), 0, 0, 1);
        x += stepX;
        y += stepY;
    }
}

} // namespace qorsdl
