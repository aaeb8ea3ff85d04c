#pragma once

// The Tide's auto-weapons, fired natively: each runner's kit is counted down
// frame by frame and the mode's script is asked to fire a weapon only when it
// is ready. A declined fire names its reason as one of seven tests, which the
// block re-checks itself while it holds, so the script is not asked again
// until it fails. The block also keeps what the weapons leave in the world:
// orbit rings about their players and per-player kept lists of object ids.
// Game host thread only.

#include "modes/tide/foe_search.h"
#include "server/host/key_carry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class GameHost;
class ServerObject;
class World;

class ReadyTimers {
public:
    enum Test : std::uint8_t {
        NoTest = 0,
        NoFoe = 1,           // none of the first `tested` foes within range is in sight
        NoneNear = 2,        // no foe within range
        HolderEnchanted = 3, // the player has the enchantment
        KeptAny = 4,         // the player's kept list of the key is not empty
        KeptAtLeast = 5,     // ... holds at least `least`
        OutOfReach = 6,      // the first foe in sight stands beyond the reach
        AllUnder = 7,        // every foe in sight but the boss has the enchantment
    };
    enum WayKind : std::uint8_t { Fire = 0, Orbit = 1, KeepOut = 2 };

    struct Way {
        std::uint8_t way = Fire;
        std::int32_t group = 0; // the kept-list group counted for `most`
        std::int32_t most = 0;
        float sight = 0;
        std::uint16_t tested = 0;
    };
    struct KeptRule {
        std::int32_t key = 0;
        std::uint16_t mode = 0; // 0 present, 1 living
        std::uint16_t type = 0; // a thing type number (the type's index + 1); 0 any
        std::int32_t group = 0;
    };
    struct KeptList {
        std::int32_t key = 0;
        std::uint8_t mode = 0;
        std::uint16_t type = 0;
        std::int32_t group = 0;
        std::vector<std::uint32_t> ids; // in the order kept; an id may be kept twice
    };
    struct KeptOwner {
        std::uint32_t unit = 0;
        std::vector<KeptList> lists;
    };
    struct Shape {
        std::int32_t count = 0; // a ring's orbs
        float radius = 0;
        float turn = 0; // radians a frame
        std::int32_t want = 0;
    };
    struct ShapeEntry {
        std::uint32_t key = 0; // kind << 16 | level's low byte << 8 | Multishot's low byte
        Shape shape;
    };
    struct Harm {
        float outRadius = 0, inRadius = 0;
        std::int32_t damage = 0, damageKind = 0;
    };
    struct RingState {
        std::vector<std::uint32_t> orbs;
        float angle = 0;
        std::int32_t start = 0;
        std::int32_t life = 0;
        std::int32_t harmAfter = 0;
        std::uint16_t orbType = 0;
        float outRadius = 0, inRadius = 0;
        std::int32_t damage = 0, damageKind = 0;
    };
    // A fire the script declined, or the frame it is ready next.
    struct Wait {
        std::int32_t next = 0;
        std::uint8_t test = NoTest;
        std::uint8_t also = NoTest;
        std::int32_t alsoRetry = 0;
        float range = 0;
        std::int32_t tested = 0; // read as a 16-bit count
        float reach = 0;
        std::int32_t key = 0;
        std::int32_t least = 0;
        std::int32_t enchant = -1, enchant2 = -1;
        std::int32_t retry = 0;
    };
    struct PendingWait {
        std::uint32_t unit = 0, kind = 0, level = 0, multishot = 0;
        Wait wait; // its `next` is not used
    };
    struct Shot {
        std::uint64_t runner = 0, slot = 0;
        std::uint32_t kind = 0, level = 0, readyAt = 0, have = 0, total = 0;
    };
    // One weapon of a runner's kit.
    struct Slot {
        std::uint8_t kind = 0;
        std::uint8_t level = 0;
        std::uint32_t readyAt = 0;
    };

    // A failing fire leaves its slot waiting this long before it is tried again.
    static constexpr std::uint32_t kFailedFireWait = 30;

    std::vector<Way> ways;
    const qor::things::ThingDb* things = nullptr;
    std::map<std::uint32_t, RingState> rings;
    std::vector<KeptRule> keptRules;
    std::vector<KeptOwner> keptOwners;
    std::vector<ShapeEntry> shapes;
    std::vector<PendingWait> pending;
    std::function<Wait(const Shot&)> fire;
    std::function<Shape(std::uint32_t kind, std::int32_t level, std::int32_t multishot)> askShape;

    void setWay(std::uint32_t kind, const Way& way);
    void setKeptRule(std::int32_t key, std::uint16_t mode, std::uint16_t type, std::int32_t group);
    void keep(std::uint32_t unit, std::int32_t key, std::uint32_t id);
    std::uint64_t kept(const World& world, std::uint32_t unit, std::int32_t key);
    std::uint64_t keptInGroup(const World& world, std::uint32_t unit, std::int32_t group, std::int32_t key,
                              std::uint64_t& keyCount);
    static void prune(const World& world, KeptList& list);
    // Asked of askShape once per (kind, level, Multishot); std::logic_error without it.
    Shape shape(std::uint32_t kind, std::int32_t level, std::int32_t multishot);

    void setRing(std::uint32_t unit, std::vector<std::uint32_t> orbs, std::int32_t start, std::int32_t life,
                 std::int32_t harmAfter, std::uint16_t orbType, const Harm& harm);
    const RingState* ringOf(std::uint32_t unit) const;
    static void releaseRing(World& world, RingState& ring);
    void releaseRings(World& world);

    // Rings forgotten (their orbs left be), kept lists, shapes and pending
    // waits emptied; ways and kept rules stay.
    void reset();
    void carry(const KeyCarry* carry);

    // Fires the runner's ready weapons in kit order, writing each slot's
    // readyAt. A callback's exception passes out; its slot then waits
    // kFailedFireWait frames.
    void run(GameHost& host, std::uint32_t frame, std::uint64_t runner, std::uint32_t unit, std::uint32_t multishot,
             std::vector<Slot>& kit, std::uint32_t boss);

    // Whether a test holds for the player now (its figures from the wait).
    bool holds(World& world, ServerObject& player, std::uint8_t test, const Wait& wait, std::uint32_t boss);

private:
    bool check(World& world, ServerObject& player, std::uint8_t test, const Wait& wait, std::uint32_t boss);
    std::uint32_t fireSlot(GameHost& host, std::uint32_t frame, std::uint32_t unit, const Shot& shot,
                           std::uint32_t multishot, std::uint32_t boss);
    bool ringTick(GameHost& host, std::uint32_t frame, std::uint32_t unit, const Slot& slot, std::uint32_t multishot);
    bool summonsReady(World& world, std::uint32_t frame, std::uint32_t unit, const Slot& slot, std::uint32_t multishot,
                      std::uint32_t& have, std::uint32_t& total);
    KeptOwner* ownerOf(std::uint32_t unit);
    // The last foe search, reused while nothing could have changed the world
    // in between (no fire asked, no ring stepped since).
    const NearFoes& foesWithin(World& world, ServerObject& player, float range);
    void forgetFoes() { memoValid_ = false; }

    NearFoes memo_;
    std::uint32_t memoUnit_ = 0;
    float memoRange_ = 0;
    bool memoValid_ = false;
};

} // namespace qor::server
