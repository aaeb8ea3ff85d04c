#pragma once

// The host client the co-op director puts in the world's place: every call
// still reaches the local player's front end (the wrapped client, when there
// is one) and the cinematic ones are handed to the director, which replays
// them on the other members' screens. Owns nothing.

#include "server/world/host_client_overrides.h"

namespace qor::coop {

class CoopDirector;

class CineRelay final : public qor::server::HostClient {
public:
    explicit CineRelay(CoopDirector* director) : director_(director) {}

    // The front end the relay forwards to; null for a host without a local
    // player. The relay never wraps itself: a world handing the relay back
    // would otherwise make every call recurse without end.
    void wrap(qor::server::HostClient* client) { wrapped_ = client == this ? nullptr : client; }
    qor::server::HostClient* wrapped() const { return wrapped_; }

    QOR_HOST_CLIENT_OVERRIDES

private:
    void relay(std::uint8_t event, std::uint8_t arg, std::uint16_t value = 0, std::string_view text = {});
    void stock(std::uint8_t code, std::uint8_t a, std::uint8_t b, bool stockOnly);

    qor::server::HostClient* wrapped_ = nullptr;
    CoopDirector* director_;
};

} // namespace qor::coop
