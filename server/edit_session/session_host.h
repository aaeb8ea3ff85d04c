#pragma once

// What the edit session director needs of the game host, and nothing more:
// the players in id order with the facts the session reads of them, the two
// ways of sending to a player, and the few switches the session turns. The
// real game host is reached through GameHostSession; tests use a fake.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

class World;

struct SessionPlayer {
    std::uint8_t id = 0;
    // Tells this player apart from an earlier one the host gave the same id:
    // a player who left and one who joined in the same frame.
    std::uint32_t joinNumber = 0;
    std::string name;
    bool inGame = false;
    // The player's world object: 0 when it has none or the object is
    // destroyed; playing when its player record exists and is not observing.
    std::uint32_t objectId = 0;
    bool playing = false;
    // The player's network peer: whether one exists, and whether its client
    // is this system's own.
    bool peer = false;
    bool ownClient = false;
    // The peer's network address (0: none known), by which what a member
    // owes stays with it whatever name it joins under again.
    std::uint32_t address = 0;
};

class SessionHost {
public:
    virtual ~SessionHost() = default;

    virtual std::vector<SessionPlayer> players() const = 0;
    // Reliable messages sent to the player and not yet acknowledged.
    virtual std::size_t backlog(std::uint8_t player) const = 0;
    // How far the player's reliable channel has numbered its messages past
    // the last one acknowledged (0 without a peer).
    virtual std::size_t sequenceGap(std::uint8_t /*player*/) const { return 0; }
    // Both send only to a player with a peer whose client is this system's
    // own; false when nothing was sent. Neither throws.
    virtual bool sendReliable(std::uint8_t player, std::span<const std::uint8_t> bytes) = 0;
    virtual bool sendUnreliable(std::uint8_t player, std::span<const std::uint8_t> bytes) = 0;
    virtual bool isLocalPlayer(std::uint8_t player) const = 0;
    virtual void setPlayersCantDie(bool on) = 0;
    // The world objects the current map's load made, each with its extent
    // number, in the load's order.
    virtual std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const = 0;
    // The running world and its frame counter: null where there is none
    // (live object updates then wait).
    virtual World* world() { return nullptr; }
    virtual std::uint32_t worldFrame() const { return 0; }
    // The game changes to the named map (the current one: a reload) with
    // these mode flags; the map file was rewritten under the running map
    // and players who download it from now on get the new one.
    virtual void changeMap(const std::string& /*name*/, std::uint32_t /*modeFlags*/) {}
    virtual void republishMap() {}
    // While on, kills and captures count for no score.
    virtual void setScoreless(bool /*on*/) {}
    // Whether the game marked its round as over, and clearing that mark.
    virtual bool gameOver() const { return false; }
    virtual void clearGameOver() {}

    // The members' characters, each by its world object id (a player's
    // object with a player record). Standing one aside makes it an observer
    // through the host's rules; false when they refuse.
    virtual bool makeObserver(std::uint32_t /*objectId*/) { return false; }
    // Back into play: dealt into the smallest team, in play, watching nothing.
    virtual void returnToPlay(std::uint32_t /*objectId*/) {}
    // The world's teleport, the player's view point following.
    virtual void movePlayer(std::uint32_t /*objectId*/, float /*x*/, float /*y*/) {}
    // Where the world would start the character.
    virtual std::pair<float, float> playerStart(std::uint32_t /*objectId*/) { return {0.0f, 0.0f}; }
};

} // namespace qor::server
