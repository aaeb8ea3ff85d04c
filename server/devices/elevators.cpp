#include "server/devices/elevators.h"
#include "server/devices/device_rules.h"

#include "server/world/object_changes.h"
#include "server/world/world.h"

#include <cmath>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

namespace elevator_state {
enum : std::uint8_t { Down = 0, GoingDown = 1, Up = 2, GoingUp = 3 };
}

constexpr std::int32_t topLevel = 64;

void changeHeight(ServerObject& o, float z) {
    if (z != o.z)
        setHeight(o, z);
}

void land(World& w, ServerObject& o) {
    o.flags &= ~FALLING;
    if (o.vz < 0) {
        if (!o.hasClass(MISSILE))
            w.seams->motion->queueContact(w, o);
        if (o.hasClass(PLAYER) && o.vz < -10)
            w.playSound(280, o); // "PlayerFallThud"
    }
    changeHeight(o, 0);
    o.vz = 0;
}

// Whether a rider fits through the shaft.
bool fitsShaft(const ServerObject& rider, const ServerObject& shaft) {
    switch (rider.shapeKind) {
        case 3:
            return rider.shapeWidth <= shaft.shapeWidth && rider.shapeHeight <= shaft.shapeHeight;
        case 2: {
            const float diameter = 2 * rider.shapeRadius;
            return diameter <= shaft.shapeWidth && diameter <= shaft.shapeHeight;
        }
        default:
            return true;
    }
}

// The ids of the objects standing on a platform at the given height, found
// before any is moved (moving them during the grid walk would disturb it).
thread_local std::vector<std::uint32_t> riders;

void findRiders(World& w, const ServerObject& platform, float height) {
    riders.clear();
    const GridBox box{platform.x - 64, platform.y - 64, platform.x + 64, platform.y + 64};
    w.objectGrid.query(box, ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        if (&o == &platform || o.deleted)
            return true;
        const float dx = o.x - platform.x, dy = o.y - platform.y;
        if (dx * dx + dy * dy >= 4096)
            return true;
        if (!w.seams->motion->boxCrossesSegment(platform, platform.x, platform.y, o.x, o.y))
            return true;
        if (std::fabs(o.z - height) < 10)
            riders.push_back(o.id);
        return true;
    });
}

} // namespace

void verticalStep(World& w, ServerObject& o, std::uint32_t frame) {
    if (o.hasFlag(IN_HOLE)) {
        changeHeight(o, o.z + o.vz);
        o.vz -= 1;
        o.vx = o.vy = 0;
        o.pushX = o.pushY = 0;
        const float dx = o.targetX - o.x, dy = o.targetY - o.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) {
            o.pushX = dx * 3 / d;
            o.pushY = dy * 3 / d;
        }
        if (o.z < -50) {
            changeHeight(o, 90);
            o.flags &= ~IN_HOLE;
            w.seams->map->placeObject(w, o, o.exitX, o.exitY, frame);
        }
        return;
    }
    if (o.hasFlag(BOUNCY)) {
        if (o.z == 0 && o.vz == 0)
            return;
        changeHeight(o, o.z + o.vz);
        if (o.z >= 0) {
            o.vz -= 0.5f;
        } else {
            changeHeight(o, 0);
            o.vz = -o.vz * o.bounce * 0.1f;
            if (o.vz < 2)
                o.vz = 0;
        }
        return;
    }
    if (o.hasFlag(ON_OBJECT))
        return;
    if (o.z > 0) {
        if (o.vz <= 0)
            o.flags |= FALLING;
        changeHeight(o, o.z + o.vz);
        o.vz -= 1;
        if (o.z > 0)
            return;
        land(w, o);
        return;
    }
    if (o.z == 0) {
        if (o.vz == 0)
            return;
        if (o.vz > 0) {
            o.vz = 0; // nothing rises from the floor by itself
            return;
        }
    }
    land(w, o);
}

void playElevatorSound(World& w, const ServerObject& o, bool up) {
    std::uint32_t down = 0;
    if (o.material & 0x8) {         // WOOD
        down = 258;                 // "ElevGreenDown"
    } else if (o.material & 0x10) { // METAL
        if (o.subclasses & 0x20)
            down = 254; // "ElevMechDown"
        else if (o.subclasses & 0x40)
            down = 260; // "ElevLOTDDown"
        else
            down = 252;                          // "ElevWoodDown"
    } else if (o.material & 0x20) {              // STONE
        down = (o.subclasses & 0x2) ? 256 : 250; // "ElevLavaDown", "ElevStoneDown"
    }
    if (down == 0)
        return;
    w.playSound(up ? down - 1 : down, o);
}

void elevatorUpdate(Fight& ctx, ServerObject& e) {
    World& w = ctx.world;
    ServerObject* shaft = e.partnerId ? w.objectById(e.partnerId) : nullptr;
    switch (e.elevatorState) {
        case elevator_state::GoingUp: {
            e.elevatorLevel += 2;
            e.resendMask = -1;
            if (shaft)
                shaft->resendMask = -1;
            if (e.elevatorLevel >= 20)
                e.flags &= ~SHORT;
            if (e.elevatorLevel >= 32 && shaft) {
                const float level = static_cast<float>(e.elevatorLevel);
                findRiders(w, e, level);
                for (std::uint32_t id : riders) {
                    ServerObject* rider = w.objectById(id);
                    if (!rider)
                        continue;
                    if (fitsShaft(*rider, *shaft)) {
                        w.seams->map->teleport(w, *rider, shaft->x, shaft->y, ctx.frame);
                        changeHeight(*rider, level - 64);
                    } else {
                        rider->flags &= ~ON_OBJECT;
                        changeHeight(*rider, 0);
                    }
                }
            }
            if (e.elevatorLevel >= topLevel) {
                e.elevatorLevel = topLevel;
                e.elevatorState = elevator_state::Up;
                e.elevatorSince = ctx.frame;
            }
            break;
        }
        case elevator_state::GoingDown:
            if (e.elevatorLevel < 1) {
                e.elevatorState = elevator_state::Down;
                e.elevatorSince = ctx.frame;
            } else {
                e.elevatorLevel -= 2;
            }
            e.resendMask = -1;
            if (shaft)
                shaft->resendMask = -1;
            if (e.elevatorLevel <= 20)
                e.flags |= SHORT;
            break;
        default: // down or up: waits 31 frames, then goes while enabled
            if (!e.hasFlag(ENABLED) || ctx.frame - e.elevatorSince < 31)
                break;
            if (e.elevatorState == elevator_state::Down) {
                e.elevatorState = elevator_state::GoingUp;
                playElevatorSound(w, e, true);
            } else {
                e.elevatorState = elevator_state::GoingDown;
                playElevatorSound(w, e, false);
            }
            break;
    }
}

void elevatorShaftUpdate(Fight& ctx, ServerObject& s) {
    World& w = ctx.world;
    ServerObject* e = s.partnerId ? w.objectById(s.partnerId) : nullptr;
    if (e == nullptr)
        return;
    w.seams->motion->queueContact(w, s);
    if (e->elevatorState == elevator_state::GoingDown && e->elevatorLevel < 33) {
        const float level = static_cast<float>(e->elevatorLevel);
        findRiders(w, s, level - 64);
        for (std::uint32_t id : riders) {
            if (ServerObject* rider = w.objectById(id)) {
                w.seams->map->teleport(w, *rider, e->x, e->y, ctx.frame);
                changeHeight(*rider, level);
            }
        }
        if (s.elevatorState != elevator_state::GoingDown)
            playElevatorSound(w, s, false);
    }
    if (e->elevatorState == elevator_state::GoingUp && s.elevatorState != elevator_state::GoingUp)
        playElevatorSound(w, s, true);
    s.elevatorState = e->elevatorState;
}

void DeviceRules::verticalStep(Fight& ctx, ServerObject& object) {
    qor::server::verticalStep(ctx.world, object, ctx.frame);
}

} // namespace qor::server
