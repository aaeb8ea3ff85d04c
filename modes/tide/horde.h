#pragma once

// The creatures of the tide: held at the health the run gives them, sent
// after the nearest player every so often (staggered by id), removed or
// handed back when left far behind, and reported when they die. Game host
// thread only.

#include <cstdint>
#include <functional>
#include <vector>

namespace qor::server {

class GameHost;
class ServerObject;

class Horde {
public:
    struct Member {
        std::uint32_t id = 0;
        std::uint8_t worth = 0;   // its soul gems' worth
        std::uint32_t due = 0;    // the frame of its next steering
        std::uint16_t health = 0; // held at this most health; 0 none
        std::uint8_t rank = 0;    // 0 the tide's, 1 an elite, 2 the guardian
        std::uint8_t keep = 0;    // far behind: handed to onFar instead of removed
    };

    std::int32_t period = 45;
    std::uint32_t jitter = 16;
    float far = 1600;
    float near = 60;
    std::vector<Member> members;
    std::function<void(GameHost&, Member&, ServerObject& creature, ServerObject& player)> onFar;
    std::function<void(GameHost&, const Member&, ServerObject& creature)> onGone;

    // With no targets nothing happens, not even the due frames move on.
    void steer(GameHost& host, std::uint32_t frame, const std::vector<ServerObject*>& targets);
    // Drops the gone, holds the living at their health, reports the dead.
    // Every report is made; the first exception passes out after the last.
    void prune(GameHost& host);
    // The last member with that id.
    Member* find(std::uint32_t id);
};

} // namespace qor::server
