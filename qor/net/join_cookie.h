#pragma once

#include "qor/net/endpoint.h"

#include <array>
#include <cstdint>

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

private:
    std::uint32_t make(const Endpoint& to, std::uint8_t tag, std::uint32_t window) const;

    std::array<std::uint8_t, 32> secret_{};
};

} // namespace qor::net
