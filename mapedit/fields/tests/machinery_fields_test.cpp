// Sentries, elevators, pits, movers, plates and doors: lists by version,
// clamps, and the pit's rounding kept defined for any value.

#include "mapedit/fields/tests/field_test_support.h"

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;
using Keys = std::vector<std::string>;

TEST(MachineryFields, ListsByVersion) {
    struct Case {
        map::XferRecord rec;
        std::uint16_t version;
        Keys keys;
    } cases[] = {
        {xf::Sentry{}, 60, {"sentry.angle", "sentry.speed"}},
        {xf::Sentry{}, 61, {"sentry.angle", "sentry.speed", "sentry.current"}},
        {xf::Elevator{}, 40, {"elevator.link"}},
        {xf::Elevator{}, 41, {"elevator.link", "elevator.height"}},
        {xf::Elevator{}, 60, {"elevator.link", "elevator.height"}},
        {xf::Elevator{}, 61, {"elevator.link", "elevator.height", "elevator.status"}},
        {xf::Hole{}, 40, {"hole.fall", "hole.script", "hole.timeout", "hole.stepped", "hole.opensAt"}},
        {xf::Mover{},
         60,
         {"mover.speed", "mover.waypoint", "mover.carries", "mover.state", "mover.target", "mover.previous",
          "mover.speedBase", "mover.speedCurrent"}},
        {xf::Door{}, 40, {"door.lock", "door.current"}},
        {xf::Door{}, 41, {"door.lock", "door.direction", "door.current"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindKeysOf(objectOf(c.rec, c.version)), c.keys) << c.rec.index() << " v" << c.version;
    const auto sentry = objectFields(objectOf(xf::Sentry{}, 61), {});
    EXPECT_EQ(sentry[5].kind, FieldKind::Angle);
    EXPECT_TRUE(sentry[7].runtime);
    EXPECT_EQ(fieldOf(objectOf(xf::Mover{}), "mover.waypoint").kind, FieldKind::Waypoint);
    EXPECT_EQ(fieldOf(objectOf(xf::Mover{}), "mover.speedCurrent").help, "");
}

TEST(MachineryFields, SettersClamp) {
    EXPECT_EQ(std::get<xf::Sentry>(afterSet(objectOf(xf::Sentry{}, 61), "sentry.speed", realValue(2)).xfer).speed,
              1.0f);
    EXPECT_EQ(std::get<xf::Sentry>(afterSet(objectOf(xf::Sentry{}, 61), "sentry.angle", realValue(-300)).xfer).angle,
              -100.0f);
    const DocObject lift = objectOf(xf::Elevator{}, 61);
    EXPECT_EQ(std::get<xf::Elevator>(afterSet(lift, "elevator.status", intValue(9)).xfer).status, 9);
    EXPECT_EQ(std::get<xf::Elevator>(afterSet(lift, "elevator.status", intValue(300)).xfer).status, 44);
    const DocObject pit = objectOf(xf::Hole{});
    EXPECT_EQ(std::get<xf::Hole>(afterSet(pit, "hole.timeout", intValue(70000)).xfer).timeout, 65535);
    EXPECT_EQ(
        std::get<xf::Hole>(afterSet(pit, "hole.script", textValue(std::string(2000, 'h'))).xfer).onStepped.name.size(),
        1023u);
    EXPECT_EQ(std::get<xf::Mover>(afterSet(objectOf(xf::Mover{}), "mover.speed", intValue(5000)).xfer).speed, 1000u);
    EXPECT_EQ(
        std::get<xf::Mover>(afterSet(objectOf(xf::Mover{}), "mover.speedCurrent", realValue(-1)).xfer).speedCurrent,
        0.0f);
}

TEST(MachineryFields, PitFallRoundsAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        std::int32_t fx, fy;
    } cases[] = {
        {10.5, -2.5, 11, -3},
        {9000, 0, 9000, 0},
        {1e12, -1e12, 2147483647, -2147483647 - 1},
        {inf, -inf, 2147483647, -2147483647 - 1},
        {std::nan(""), 4, 2147483647, 4}, // a NaN leaves its coordinate
    };
    DocObject pit = objectOf(xf::Hole{});
    for (const Case& c : cases) {
        pit = afterSet(pit, "hole.fall", realValue(c.x, c.y));
        const auto& h = std::get<xf::Hole>(pit.xfer);
        EXPECT_EQ(h.fallX, c.fx) << c.x;
        EXPECT_EQ(h.fallY, c.fy) << c.y;
    }
}

TEST(TriggerFields, GroupFollowsTheTypeAndStateFieldsTheVersion) {
    auto plate = [](const char* type, std::uint16_t version) {
        DocObject o = objectOf(xf::Trigger{}, version);
        o.typeName = type;
        return o;
    };
    EXPECT_EQ(kindKeysOf(plate("Trigger", 60)).size(), 12u);
    const Keys v61 = kindKeysOf(plate("Trigger", 61));
    ASSERT_EQ(v61.size(), 15u);
    EXPECT_EQ(v61.back(), "trigger.unknown2");
    EXPECT_EQ(fieldOf(plate("Trigger", 61), "trigger.sizeX").group, "Trigger");
    EXPECT_EQ(fieldOf(plate("trigger", 61), "trigger.sizeX").group, "Pressure plate");
    EXPECT_EQ(fieldOf(plate("PressurePlate", 61), "trigger.sizeX").group, "Pressure plate");
    const auto fields = objectFields(plate("Trigger", 61), {});
    for (std::size_t k = 5; k < fields.size(); ++k)
        EXPECT_EQ(fields[k].runtime, k >= 17) << fields[k].key;
    EXPECT_EQ(fieldOf(plate("Trigger", 61), "trigger.allowed").options.size(), 32u);
    EXPECT_EQ(fieldOf(plate("Trigger", 61), "trigger.ignoredTeam").options.size(), 10u);

    const DocObject t = plate("Trigger", 61);
    for (auto [given, stored] : {std::pair{0, 1u}, {100, 60u}, {-7, 1u}, {30, 30u}})
        EXPECT_EQ(std::get<xf::Trigger>(afterSet(t, "trigger.sizeX", intValue(given)).xfer).sizeX, stored) << given;
    EXPECT_EQ(std::get<xf::Trigger>(afterSet(t, "trigger.state", intValue(2)).xfer).state, 2);
    EXPECT_EQ(std::get<xf::Trigger>(afterSet(t, "trigger.unknown2", intValue(300)).xfer).stateByte, 255);
    EXPECT_EQ(std::get<xf::Trigger>(afterSet(t, "trigger.onCollided", textValue(std::string(2000, 'c'))).xfer)
                  .onCollided.name.size(),
              1023u);
}

TEST(DoorFields, HangsShutsTheDoorAndEveryFieldStaysOnDoors) {
    const DocObject door = objectOf(xf::Door{}, 41);
    auto stored = [](const DocObject& o) {
        const auto& d = std::get<xf::Door>(o.xfer);
        return std::pair{d.direction, d.current};
    };
    EXPECT_EQ(stored(afterSet(door, "door.direction", intValue(33))), (std::pair{1u, 1u}));
    EXPECT_EQ(stored(afterSet(door, "door.direction", intValue(-1))), (std::pair{31u, 31u}));
    const DocObject hung = afterSet(door, "door.direction", intValue(8));
    EXPECT_EQ(stored(afterSet(hung, "door.current", intValue(40))), (std::pair{8u, 31u}));
    EXPECT_EQ(stored(afterSet(hung, "door.current", intValue(-5))), (std::pair{8u, 0u}));
    const DocObject locked = afterSet(door, "door.lock", intValue(9));
    EXPECT_EQ(fieldOf(locked, "door.lock").get(locked).i, 9);

    // Every door field, read and written on a door and then on other kinds.
    for (const FieldDesc& f : objectFields(door, {})) {
        if (f.key.rfind("door.", 0) != 0)
            continue;
        DocObject d = door;
        f.set(d, intValue(3));
        EXPECT_EQ(f.get(d).i, 3) << f.key;
        for (const map::XferRecord& rec : {map::XferRecord(xf::Trigger{}), map::XferRecord(xf::Default{})}) {
            DocObject other = objectOf(rec);
            const DocObject before = other;
            EXPECT_EQ(f.get(other), FieldValue{}) << f.key;
            f.set(other, intValue(3));
            EXPECT_EQ(other, before) << f.key;
        }
    }
}

} // namespace
} // namespace qor::mapedit
