#pragma once

// Things lying on the ground for players to take: taken by touch (pickups),
// or drawn to the nearest player in reach and taken when near (soul gems).
// Both go after a life, are capped in number (the oldest go first) and
// report each take. Game host thread only.

#include <cstdint>
#include <functional>
#include <vector>

namespace qor::server {

class GameHost;
class ServerObject;
class World;

class Gatherables {
public:
    struct Item {
        std::uint32_t id = 0;
        std::uint32_t value = 0; // a gem's worth, a pickup's kind
        std::int32_t born = 0;   // the frame it was added
    };
    struct Taker {
        ServerObject* unit = nullptr;
        float reach = 0;
    };

    std::uint8_t touch = 1; // 1 the first taker in reach takes it; 0 drawn to the nearest
    float take = 0;         // drawn things are taken nearer than this
    std::int32_t life = 0;
    std::uint64_t most = 0;
    std::uint8_t goneWhenHeld = 0; // a thing something holds is deleted
    float base = 0;
    std::int32_t jitter = 1; // below 1 counts as 1
    float pull = 0;
    float near = 1;
    std::vector<Item> items; // oldest first
    std::function<void(const Item&, std::uint64_t taker, float x, float y)> onTaken;

    struct Taken {
        Item item;
        std::uint64_t taker = 0; // the holder's place in the list
        float x = 0, y = 0;      // where the thing lay
    };
    // What one item's step works with: the world, the frame, the holders
    // and the takes so far (none recorded without a null list).
    struct Step {
        World& world;
        std::uint32_t frame;
        const std::vector<Taker>& takers;
        std::vector<Taken>* taken;
    };

    // Every take is reported after the pass; the first exception passes out
    // after the last report.
    void update(GameHost& host, std::uint32_t frame, const std::vector<Taker>& takers);
    // One item's step: true when it leaves the list (gone, expired, held,
    // taken); otherwise it may have been drawn toward its nearest holder.
    bool stepItem(const Step& step, const Item& item) const;
    // Deletes the oldest things beyond `most`.
    void trim(World& world);
};

} // namespace qor::server
