#pragma once

// The map editor's play-test start: the local player is put at the point
// the editor chose and held there for the first 90 frames against the map's
// own start-up moving it to a start point.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

class Simulation;

// What the placement asks of the game host.
class PlayTestHost {
public:
    struct ClientPlayer {
        std::uint32_t objectId = 0; // 0: the client has no player object
        bool local = false;         // the host's own player
    };
    struct NamedObject {
        std::string name;
        float x = 0, y = 0;
    };

    virtual ~PlayTestHost() = default;
    virtual std::string_view currentMapName() const = 0;
    virtual Simulation& simulation() = 0;
    // Every client in the order of the host's client map.
    virtual std::vector<ClientPlayer> clientPlayers() const = 0;
    // The named objects of the host's map, in the map's order.
    virtual std::vector<NamedObject> namedMapObjects() const = 0;
};

struct PlayTestPlacement {
    float x = 0, y = 0;
    std::string mapName;
    std::uint8_t request = 0; // given by the front end; not read here
    std::uint8_t placed = 0;
    float placedX = 0, placedY = 0;
    std::uint32_t placedFrame = 0;
    std::uint32_t objectId = 0;
    float lastX = 0, lastY = 0;
    std::uint32_t resets = 0;

    // One step; true when the request is finished. Runs on the front end's
    // thread, and only while it holds the host's lock: it reads and moves
    // the host's world.
    bool step(PlayTestHost& host);
};

} // namespace qor::server
