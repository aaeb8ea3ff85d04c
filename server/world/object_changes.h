#pragma once

// Changes to what clients see of an object: each sets the field and marks it
// to be sent (the resend mask, and the field's own report mask: every client
// for players, immobile and client-persistent objects, else the clients that
// already know the object).

#include "server/world/server_object.h"

#include <cstdint>

namespace qor::server {

inline void setFlagsForClients(ServerObject& o, std::uint32_t flags) {
    o.flags = flags;
    o.resendMask = -1;
    o.flagsDirty = o.reportMask(o.flagsDirty);
}

// Switches an object on or off (ENABLED).
inline void setOn(ServerObject& o, bool on) {
    setFlagsForClients(o, on ? (o.flags | object_flag::ENABLED) : (o.flags & ~object_flag::ENABLED));
}

inline void setAnimState(ServerObject& o, std::uint32_t value) {
    o.animState = value;
    o.resendMask = -1;
    o.animStateDirty = o.reportMask(o.animStateDirty);
}

// Replaces the state bits whole and sends them.
inline void changeStateBits(ServerObject& o, std::uint32_t bits) {
    o.stateBits = bits;
    o.resendMask = -1;
    o.stateBitsDirty = o.reportMask(o.stateBitsDirty);
}

// Sets the height for the clients. A plain object coming down to the floor
// is sent only to the clients that know it.
inline void setHeight(ServerObject& o, float z) {
    o.z = z;
    o.resendMask = -1;
    constexpr std::uint32_t seenByAll = object_class::PLAYER | object_class::IMMOBILE | object_class::CLIENT_PERSIST;
    if (z == 0 && !(o.classes & seenByAll))
        o.zDirty = o.knownTo;
    else
        o.zDirty = o.reportMask(o.zDirty);
}

} // namespace qor::server
