#pragma once

// One player of the co-op party, as the director keeps it from the join to
// the leave.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor::coop {

struct PartyMember {
    // Who a returning player is recognised as: the join's profile text, "/"
    // and its login (the login alone without a profile text).
    std::string key;
    std::string name;
    std::uint8_t player = 0;
    std::uint32_t objectId = 0; // at the join; carried through map changes
    bool isHost = false;
    bool coopClient = false; // the client speaks the co-op messages
    bool arrived = false;
    bool characterHeld = false;
    bool uploadApplied = false;
    bool caughtUp = false;
    std::uint64_t arrivedAt = 0;
    std::uint64_t wrongClassSince = 0; // 0: never
};

// Where a party member stood and what followed him, as the party roll keeps it.
struct PartyRecord {
    std::string key;
    std::string name;
    std::uint8_t playerClass = 0;
    std::string map; // the map's stem when saved
    float x = 0, y = 0;
    std::vector<std::uint32_t> followers; // extents
};

// A way on the party gathers at: the destination (a lower-cased map name),
// when the gathering opened and was last touched, and the last frame each
// member (by object id) stood on an exit to it.
struct WayOn {
    std::string map;
    std::uint64_t openedAt = 0;
    std::uint64_t lastTouchAt = 0;
    std::map<std::uint32_t, std::uint64_t> arrivals;
    bool warned = false;
};

} // namespace qor::coop
