#pragma once

// The edit session's view of the running game host.

#include "server/edit_session/session_host.h"
#include "server/host/game_host.h"

namespace qor::server {

class GameHostSession : public SessionHost {
public:
    explicit GameHostSession(GameHost& host) : host_(host) {}

    std::vector<SessionPlayer> players() const override;
    std::size_t backlog(std::uint8_t player) const override;
    std::size_t sequenceGap(std::uint8_t player) const override;
    bool sendReliable(std::uint8_t player, std::span<const std::uint8_t> bytes) override;
    bool sendUnreliable(std::uint8_t player, std::span<const std::uint8_t> bytes) override;
    bool isLocalPlayer(std::uint8_t player) const override;
    void setPlayersCantDie(bool on) override;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const override;
    World* world() override { return &host_.world(); }
    std::uint32_t worldFrame() const override;
    void changeMap(const std::string& name, std::uint32_t modeFlags) override { host_.changeMap(name, modeFlags); }
    void republishMap() override { host_.republishMap(); }
    void setScoreless(bool on) override { host_.setScoreless(on); }
    // The world's end-of-round mark, which the rules set when a round's end
    // is reached; clearing it also stops the wait after the round, so that
    // the game doesn't go on to the next map of its cycle.
    bool gameOver() const override;
    void clearGameOver() override;
    bool makeObserver(std::uint32_t objectId) override;
    void returnToPlay(std::uint32_t objectId) override;
    void movePlayer(std::uint32_t objectId, float x, float y) override;
    std::pair<float, float> playerStart(std::uint32_t objectId) override;

private:
    GameHost& host_;
};

} // namespace qor::server
