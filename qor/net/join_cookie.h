#pragma once

#include "qor/net/endpoint.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qor::net {

// The value the host puts in a lobby ping so that the answer shows the join
// request's sender receives what is sent to it: every client echoes a ping's
// value, and only the holder of the secret can make one that checks. Nothing
// is kept per sender, so forged join requests cost the host nothing.
class JoinCookies {
public:
    // A cookie is good in the window it was made in and the next one: 8 to
    // 16 seconds. The lowest bit says which of the two.
    static constexpr unsigned kWindowShift = 13; // 8192 ms

    // A secret from the system's random source.
    JoinCookies();
    explicit JoinCookies(const std::array<std::uint8_t, 32>& secret) : secret_(secret) {}

    std::uint32_t make(const Endpoint& to, std::uint8_t tag, std::int32_t now) const;
    bool check(const Endpoint& from, std::uint8_t tag, std::uint32_t cookie, std::int32_t now) const;

    // The value of a measurement's first ping: the time it went (low 16
    // bits of the millisecond clock) under a keyed hash in the high 16, so
    // that its echo gives a round trip even when the host no longer keeps
    // the measurement. The round trip of an echo, or none when the value is
    // not one of ours or is older than `maxAgeMs`.
    std::uint32_t makeTicket(const Endpoint& to, std::uint8_t tag, std::int32_t now) const;
    std::optional<std::int32_t> ticketAge(const Endpoint& from, std::uint8_t tag, std::uint32_t ticket,
                                          std::int32_t now, std::int32_t maxAgeMs) const;

private:
    std::uint32_t make(const Endpoint& to, std::uint8_t tag, std::uint32_t window) const;

    std::array<std::uint8_t, 32> secret_{};
};

} // namespace qor::net
