// What a mode's watchers report to a director: one record per thing noticed.
#pragma once

#include <cstdint>

namespace qor::server {

struct HostedPlayer;
class ServerObject;

struct WatchEvent {
    // The values 1, 2 and 4 are the ones the built-in scripts use.
    enum class Kind : std::uint8_t {
        Joined = 0,    // a group saw a player's name for the first time
        Enter = 1,     // a presence zone: a player came inside
        Leave = 2,     // a presence zone: a player inside went out or stopped counting
        Fired = 3,     // a repeat or touch zone, a list item dropped, a trigger hit
        Changed = 4,   // a presence zone with spells: an inside player's spell levels changed
        Stats = 5,     // a keeper: most health, most mana or strength changed
        Tick = 6,      // a keeper's period, or a repeating timer
        Renewed = 7,   // a keeper: the caller's value changed
        Arrived = 8,   // a group's arrival check
        Exited = 9,    // a group's gate check
        Occupied = 10, // conditions: players present for the first time
        Waited = 11,   // conditions: players present past the delay
        Holds = 12,    // conditions: the test began to hold for every player
        Held = 13,     // conditions: the test held past the hold time
        Expired = 14,  // a one-shot timer
    };

    Kind kind = Kind::Fired;
    std::int32_t index = 0; // the zone's id, or the gate's position for Exited
    std::uint8_t peer = 0;  // the player's number; 0 where no player is concerned
    const HostedPlayer* player = nullptr;
    const ServerObject* object = nullptr; // the player's unit (or the trigger's thing)
    std::uint32_t id = 0;                 // an object's id, for list and trigger events
    float x = 0, y = 0;                   // a position, for list and trigger events
};

} // namespace qor::server
