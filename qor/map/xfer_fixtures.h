#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/script_handler.h"
#include "qor/map/xfer_forms.h"
#include "qor/map/xfer_type_info.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Object records of a map's fixed mechanisms: doors, pressure plates, pits,
// teleporters, elevators, movers, exits, obelisks, sentry globes and toxic
// clouds. Fields that a version does not store read as 0 and are not
// written. "Running state" is what the game had when it saved the object.
namespace qor::map::xfer {

struct Door {
    std::uint32_t current = 0;   // swing now, 0 to 31
    std::uint32_t lock = 0;      // 0 none, 1-4 keys, 5 mechanism
    std::uint32_t direction = 0; // how it hangs when shut
    bool operator==(const Door&) const = default;
};

// A pressure plate.
struct Trigger {
    std::uint32_t sizeX = 0;
    std::uint32_t sizeY = 0;
    Colour edge; // edge and back all zero: not drawn
    Colour back;
    std::uint32_t flags = 0; // 0x2 one shot; 0x1, 0x4, 0x8 running state
    ScriptHandler onPressed;
    ScriptHandler onReleased;
    ScriptHandler onCollided;
    std::uint32_t allowed = 0; // class bits of what may press it; 0 anything with mass
    std::uint32_t ignored = 0; // class bits of what never presses it
    std::uint8_t allowedTeam = 0;
    std::uint8_t ignoredTeam = 0;
    std::uint8_t state = 0;     // from version 61: 0 up, 1 pressed, 5 used up
    std::uint8_t stateByte = 0; // from version 61, kept as stored
    std::uint32_t anim = 0;     // from version 61: 0 up, 1 down
    bool operator==(const Trigger&) const = default;
};

// A pit that opens.
struct Hole {
    std::uint32_t stepped = 0; // running state
    ScriptHandler onStepped;
    std::int32_t fallX = 0;
    std::int32_t fallY = 0;    // where what falls in comes out
    std::uint32_t opensAt = 0; // running state: the frame it opens
    std::uint16_t timeout = 0; // frames from the first step; 0 never by time
    bool operator==(const Hole&) const = default;
};

struct Transporter {
    std::uint32_t target = 0; // extent of the teleporter it sends to
    bool operator==(const Transporter&) const = default;
};

struct Elevator {
    std::uint32_t link = 0;   // extent of its shaft
    std::uint32_t height = 0; // running state
    std::uint8_t status = 0;  // from version 61
    bool operator==(const Elevator&) const = default;
};

struct ElevatorShaft {
    std::uint32_t link = 0; // extent of its elevator
    bool operator==(const ElevatorShaft&) const = default;
};

struct Mover {
    std::uint32_t speed = 0;
    std::uint32_t waypoint = 0;
    std::uint32_t carries = 0;
    std::uint8_t state = 0;
    std::uint32_t target = 0;
    std::uint32_t previous = 0;
    float speedBase = 0;
    float speedCurrent = 0;
    bool operator==(const Mover&) const = default;
};

struct Exit {
    std::string map; // the map it takes the players to
    float pointX = 0;
    float pointY = 0; // return point on this map
    bool operator==(const Exit&) const = default;
};

struct Obelisk {
    std::uint32_t mana = 0; // from version 61
    std::uint8_t known = 0; // from version 61
    bool operator==(const Obelisk&) const = default;
};

struct Sentry {
    float angle = 0;
    float speed = 0;
    float current = 0; // from version 61
    bool operator==(const Sentry&) const = default;
};

struct ToxicCloud {
    std::uint32_t lifetime = 0; // frames left
    bool operator==(const ToxicCloud&) const = default;
};

// The game copies an exit's map name into a buffer of this many bytes and a
// NUL: a longer name is read and written back whole, and travels by its
// first bytes that fit.
inline constexpr std::size_t maxExitMapName = 79;

Door readDoor(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Trigger readTrigger(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Hole readHole(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Transporter readTransporter(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Elevator readElevator(ByteReader& r, std::uint16_t version, XferTypeBits bits);
ElevatorShaft readElevatorShaft(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Mover readMover(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Exit readExit(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Obelisk readObelisk(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Sentry readSentry(ByteReader& r, std::uint16_t version, XferTypeBits bits);
ToxicCloud readToxicCloud(ByteReader& r, std::uint16_t version, XferTypeBits bits);

void putDoor(ByteWriter& w, const Door& rec, std::uint16_t version);
// Each handler is checked just before it is written ("script handler the
// game can't load").
void putTrigger(ByteWriter& w, const Trigger& rec, std::uint16_t version);
void putHole(ByteWriter& w, const Hole& rec, std::uint16_t version);
void putTransporter(ByteWriter& w, const Transporter& rec, std::uint16_t version);
void putElevator(ByteWriter& w, const Elevator& rec, std::uint16_t version);
void putElevatorShaft(ByteWriter& w, const ElevatorShaft& rec, std::uint16_t version);
void putMover(ByteWriter& w, const Mover& rec, std::uint16_t version);
void putExit(ByteWriter& w, const Exit& rec, std::uint16_t version);
void putObelisk(ByteWriter& w, const Obelisk& rec, std::uint16_t version);
void putSentry(ByteWriter& w, const Sentry& rec, std::uint16_t version);
void putToxicCloud(ByteWriter& w, const ToxicCloud& rec, std::uint16_t version);

} // namespace qor::map::xfer
