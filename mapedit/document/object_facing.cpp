#include "mapedit/document/map_document.h"

#include <array>
#include <cmath>

namespace qor::mapedit {

namespace {

// The game's value of pi for its angles.
constexpr double gamePi = 3.1415927;

// Creature direction steps, 45 degrees apart, clockwise from east.
constexpr std::array<std::array<std::int32_t, 2>, 8> creatureSteps = {
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

double wrapDegrees(double d) {
    double w = std::fmod(d, 360.0);
    if (w < 0)
        w += 360.0;
    if (w >= 360.0)
        w = 0;
    return w;
}

// round() of a finite value, reduced modulo `steps`.
int stepOf(double wrapped, double stepSize, int steps) {
    const long long n = std::llround(wrapped / stepSize);
    return static_cast<int>(((n % steps) + steps) % steps);
}

double creatureFacing(const std::array<std::int32_t, 2>& direction) {
    for (std::size_t i = 0; i < creatureSteps.size(); ++i)
        if (creatureSteps[i] == direction)
            return 45.0 * static_cast<double>(i);
    return 0;
}

} // namespace

int DocObject::facingKind() const {
    if (std::holds_alternative<map::xfer::Door>(xfer))
        return 1;
    if (std::holds_alternative<map::xfer::Monster>(xfer) || std::holds_alternative<map::xfer::Npc>(xfer))
        return 2;
    if (std::holds_alternative<map::xfer::Sentry>(xfer))
        return 3;
    return 0;
}

bool DocObject::isDoor() const {
    return std::holds_alternative<map::xfer::Door>(xfer);
}

std::optional<double> DocObject::facing() const {
    if (const auto* door = std::get_if<map::xfer::Door>(&xfer))
        return 11.25 * static_cast<double>(door->current & 31u);
    if (const auto* monster = std::get_if<map::xfer::Monster>(&xfer))
        return creatureFacing(monster->direction);
    if (const auto* npc = std::get_if<map::xfer::Npc>(&xfer))
        return creatureFacing(npc->direction);
    if (const auto* sentry = std::get_if<map::xfer::Sentry>(&xfer)) {
        const double degrees = 180.0 * static_cast<double>(sentry->angle) / gamePi;
        if (!std::isfinite(degrees))
            return 0.0;
        return wrapDegrees(degrees);
    }
    return std::nullopt;
}

bool DocObject::setFacing(double degrees) {
    if (!std::isfinite(degrees) || facingKind() == 0)
        return false;
    const double d = wrapDegrees(degrees);
    if (auto* door = std::get_if<map::xfer::Door>(&xfer)) {
        const auto code = static_cast<std::uint32_t>(8 * stepOf(d, 90.0, 4));
        door->current = code;
        door->direction = code;
        return true;
    }
    if (auto* monster = std::get_if<map::xfer::Monster>(&xfer)) {
        monster->direction = creatureSteps[static_cast<std::size_t>(stepOf(d, 45.0, 8))];
        return true;
    }
    if (auto* npc = std::get_if<map::xfer::Npc>(&xfer)) {
        npc->direction = creatureSteps[static_cast<std::size_t>(stepOf(d, 45.0, 8))];
        return true;
    }
    auto& sentry = std::get<map::xfer::Sentry>(xfer);
    const double c = wrapDegrees(static_cast<double>(std::llround(d / 5.0)) * 5.0);
    const auto radians = static_cast<float>(c * gamePi / 180.0);
    sentry.angle = radians;
    sentry.current = radians;
    return true;
}

bool DocObject::rotateBySteps(int n) {
    const std::optional<double> current = facing();
    if (!current)
        return false;
    const int kind = facingKind();
    const double step = kind == 1 ? 90.0 : kind == 2 ? 45.0 : 5.0;
    return setFacing(*current + step * static_cast<double>(n));
}

} // namespace qor::mapedit
