// A door's own frame: the open and close sounds as its swing leaves and
// reaches the shut direction, the report of a changed swing, and the slow
// swing back to shut once nothing has touched it for a while.

#include "server/motion/motion_rules.h"
#include "server/world/world.h"

#include <string_view>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::uint32_t untouchedFrames = 15;
constexpr std::uint16_t materialWood = 0x8;

struct DoorSounds {
    std::string_view open, close;
};

DoorSounds doorSounds(const ServerObject& door) {
    if (door.subclasses & 0x4) {
        if (door.material & materialWood)
            return {"OpenWoodenGate", "CloseWoodenGate"};
        return {"OpenGate", "CloseGate"};
    }
    if (door.subclasses & 0x1)
        return {"OpenHeavyWoodenDoor", "CloseHeavyWoodenDoor"};
    if (door.subclasses & 0x1000)
        return {"StoneDoorOpen", "StoneDoorClose"};
    return {"OpenWoodenDoor", "CloseWoodenDoor"};
}

} // namespace

void World::doorFrame(ServerObject& door, std::uint32_t atFrame) {
    const std::uint8_t shut = door.doorDirection;
    if (door.doorShownSwing != shut && door.doorCurrentSwing == shut) {
        seams->sound->playSoundNamed(*this, door, doorSounds(door).close);
        objectGrid.leaveUpdateList(door);
    }
    if (door.doorShownSwing == shut && door.doorCurrentSwing != shut)
        seams->sound->playSoundNamed(*this, door, doorSounds(door).open);
    if (door.doorCurrentSwing != door.doorShownSwing) {
        door.resendMask = -1;
        door.doorShownSwing = door.doorCurrentSwing;
    }
    if ((door.flags & ENABLED) && atFrame - door.doorTouchedFrame > untouchedFrames && door.doorCurrentSwing != shut) {
        door.doorSpinPending = 1;
        const bool openedForward = ((door.doorCurrentSwing - shut) & 31) <= 15;
        door.doorAngle = static_cast<std::uint16_t>((door.doorAngle + (openedForward ? -2 : 2)) & 0xFF);
        queueContact(door);
    }
}

void MotionRules::doorFrame(Fight& ctx, ServerObject& door) {
    ctx.world.doorFrame(door, ctx.frame);
}

} // namespace qor::server
