#pragma once

// The edit session's view of the running game host.

#include "server/edit_session/session_host.h"
#include "server/host/game_host.h"

namespace qor::server {

class GameHostSession final : public SessionHost {
public:
    explicit GameHostSession(GameHost& host) : host_(host) {}

    std::vector<SessionPlayer> players() const override;
    std::size_t backlog(std::uint8_t player) const override;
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

private:
    GameHost& host_;
};

} // namespace qor::server
