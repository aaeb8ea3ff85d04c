#pragma once

// Which missiles of the client's world are the local player's own, found by
// matching the objects that appear to the casts the front end predicted, and
// which missile spells have all of them out (the HUD shades their slots).
// Main thread only.

#include "qor/things/things_fwd.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace qor::client {
class World;
}
namespace qor::things {
class GameData;
}

namespace qorsdl {

class MissileTracker {
public:
    struct Cast {
        std::int32_t spell = 0;
        std::uint32_t tick = 0; // the 30 Hz frame clock at the cast
        float playerX = 0, playerY = 0;
        float cursorX = 0, cursorY = 0;
    };
    struct Mine {
        std::int32_t spell = 0;
        std::uint16_t type = 0;
    };
    // Casts kept at most; a flood of predictions drops the oldest.
    static constexpr std::size_t kMaxCasts = 256;

    void addCast(const Cast& cast);
    // Once a frame: now is the frame clock (milliseconds x 30 / 1000).
    void update(const qor::client::World& world, std::uint16_t playerId, std::uint32_t now);
    void track(std::uint16_t object, std::int32_t spell);
    void clear();

    const std::vector<Cast>& casts() const { return casts_; }
    const std::map<std::uint16_t, Mine>& mine() const { return mine_; }

private:
    void rebuildTypes(const qor::things::ThingDb* things);

    std::vector<Cast> casts_;
    std::map<std::uint16_t, Mine> mine_;
    std::bitset<65536> seenLast_, seenNow_;
    std::vector<std::uint8_t> typeTable_;
    const qor::things::ThingDb* tableFrom_ = nullptr;
    std::size_t tableTypes_ = 0;
    bool tableBuilt_ = false;
};

// The missile spells whose missiles are all out: Fist, Force of Nature and
// Meteor with one out; Magic Missile and Pixie Swarm with as many out as the
// game data's "MagicMissileCount" or "PixieCount" at the spell's level.
std::set<std::int32_t> spentMissileSpells(const MissileTracker& tracker, const qor::client::World& world,
                                          const qor::things::GameData* gameData, std::uint32_t gameFlags,
                                          bool modeSwitch);
// The level those counts are read at: 3 in the arena kinds (unless the mode
// switch is on) and for a spell the player does not know, else the known
// level.
int missileSpellLevel(const qor::client::World& world, std::int32_t spell, std::uint32_t gameFlags, bool modeSwitch);

} // namespace qorsdl
