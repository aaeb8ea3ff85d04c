// Sentries, elevators, pits and movers: machinery the game runs while the
// map plays, with the running state it writes back.

#include "mapedit/fields/field_options.h"
#include "mapedit/fields/kind_fields.h"

#include <cmath>

namespace qor::mapedit {

namespace xf = map::xfer;

namespace {

FieldDesc withKind(FieldDesc d, FieldKind kind) {
    d.kind = kind;
    return d;
}

FieldDesc running(FieldDesc d) {
    d.runtime = true;
    return d;
}

// Rounded half away from zero and saturated to the i32 range; false for a
// NaN, which leaves the member.
bool roundedInt32(double v, std::int32_t& out) {
    if (std::isnan(v))
        return false;
    const double r = std::round(v);
    if (r >= 2147483647.0)
        out = 2147483647;
    else if (r <= -2147483648.0)
        out = -2147483647 - 1;
    else
        out = static_cast<std::int32_t>(r);
    return true;
}

} // namespace

void kindFields(FieldList& out, std::uint16_t version, const xf::Sentry&) {
    constexpr const char* group = "Sentry";
    out.push_back(withKind(
        flt("sentry.angle", group, "Beam angle", "Where the beam points at the start.", &xf::Sentry::angle, -100, 100),
        FieldKind::Angle));
    out.push_back(flt("sentry.speed", group, "Turn speed", "Radians a frame (0.0105 is a turn every 20 seconds).",
                      &xf::Sentry::speed, -1, 1));
    if (version > 60)
        out.push_back(
            running(withKind(flt("sentry.current", group, "Angle now", "Running state: the beam's angle when saved.",
                                 &xf::Sentry::current, -100, 100),
                             FieldKind::Angle)));
}

void kindFields(FieldList& out, std::uint16_t version, const xf::Elevator&) {
    constexpr const char* group = "Elevator";
    out.push_back(withKind(
        num("elevator.link", group, "Shaft", "Its shaft (an extent; 0 none).", &xf::Elevator::link, 0, 2147483647),
        FieldKind::Extent));
    if (version > 40)
        out.push_back(running(num("elevator.height", group, "Height", "How high it is now (running state).",
                                  &xf::Elevator::height, 0, 4294967295.0)));
    if (version > 60) {
        static const char* const states[] = {"Down", "Going down", "Up", "Going up"};
        out.push_back(enumf("elevator.status", group, "State", "Where it is at the start.", &xf::Elevator::status,
                            optionsFromNames(states, 4)));
    }
}

void kindFields(FieldList& out, std::uint16_t, const xf::Hole&) {
    constexpr const char* group = "Pit";
    out.push_back(on<xf::Hole>(
        FieldDesc("hole.fall", group, "Falls to", FieldKind::Point, "Where what falls in comes out (world units).", 0,
                  5887),
        [](const xf::Hole& r) {
            FieldValue v;
            v.f = r.fallX;
            v.g = r.fallY;
            return v;
        },
        [](xf::Hole& r, const FieldValue& v) {
            roundedInt32(v.f, r.fallX);
            roundedInt32(v.g, r.fallY);
        }));
    out.push_back(handler<xf::Hole>(
        "hole.script", group, "Stepped on", "Called the first time something steps on it while it's shut.",
        [](auto& r) -> auto& { return r.onStepped; }));
    out.push_back(num("hole.timeout", group, "Opens after",
                      "Frames from that first step until it opens (30 a second); 0: never by time.", &xf::Hole::timeout,
                      0, 65535));
    out.push_back(running(num("hole.stepped", group, "Stepped on (state)", "Running state: it has been stepped on.",
                              &xf::Hole::stepped, 0, 1)));
    out.push_back(running(num("hole.opensAt", group, "Opens at frame", "Running state: the frame it opens (write 0).",
                              &xf::Hole::opensAt, 0, 4294967295.0)));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Mover&) {
    constexpr const char* group = "Mover";
    out.push_back(num("mover.speed", group, "Speed", "Its speed: a quarter of a world unit a frame for each.",
                      &xf::Mover::speed, 0, 1000));
    out.push_back(withKind(num("mover.waypoint", group, "Starts at", "The waypoint it heads for first.",
                               &xf::Mover::waypoint, 0, 2147483647),
                           FieldKind::Waypoint));
    out.push_back(withKind(
        num("mover.carries", group, "Carries", "The object it moves (an extent).", &xf::Mover::carries, 0, 2147483647),
        FieldKind::Extent));
    static const char* const states[] = {"Ready", "Moving", "Paused", "Done"};
    out.push_back(enumf("mover.state", group, "State",
                        "Ready: when enabled it heads for its first waypoint. At a waypoint with no links it's done; "
                        "one link, it follows it; more, a random one but the way it came.",
                        &xf::Mover::state, optionsFromNames(states, 4)));
    out.push_back(
        running(withKind(num("mover.target", group, "Heading for", "Running state: the waypoint it's heading for.",
                             &xf::Mover::target, 0, 2147483647),
                         FieldKind::Waypoint)));
    out.push_back(
        running(withKind(num("mover.previous", group, "Came from", "Running state: the waypoint it came from.",
                             &xf::Mover::previous, 0, 2147483647),
                         FieldKind::Waypoint)));
    out.push_back(running(flt("mover.speedBase", group, "Base speed", "The object's speeds (running state).",
                              &xf::Mover::speedBase, 0, 1000)));
    out.push_back(running(flt("mover.speedCurrent", group, "Speed now", "", &xf::Mover::speedCurrent, 0, 1000)));
}

} // namespace qor::mapedit
