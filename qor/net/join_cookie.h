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

    // A cookie of its own kind, good as long: what a measurement that passed
    // ends with when the host no longer keeps it, so that the JOIN_OK after it
    // needs a full keyed value echoed, as a join without a measurement does.
    std::uint32_t makePassed(const Endpoint& to, std::uint8_t tag, std::int32_t now) const;
    bool checkPassed(const Endpoint& from, std::uint8_t tag, std::uint32_t value, std::int32_t now) const;

    // The value of a round-trip measurement's ping: the series' start (low
    // 16 bits of the millisecond clock) under a keyed hash of the start, the
    // ping's number and the endpoint in the high 16. The echo of a ping is
    // then all the host needs to go on with the series: no one without the
    // secret can make a value that checks, nor move a start to look faster.
    std::uint32_t makeSeries(const Endpoint& to, std::uint8_t tag, std::uint8_t count, std::int32_t start) const;
    // The start of the series an echoed value belongs to, or none when the
    // value is not one of ours for this endpoint, tag and count, or the start
    // is more than `maxAgeMs` ago.
    std::optional<std::int32_t> seriesStart(const Endpoint& from, std::uint8_t tag, std::uint8_t count,
                                            std::uint32_t value, std::int32_t now, std::int32_t maxAgeMs) const;

private:
    std::uint32_t windowed(std::uint8_t kind, const Endpoint& to, std::uint8_t tag, std::uint32_t window) const;
    bool checkWindowed(std::uint8_t kind, const Endpoint& from, std::uint8_t tag, std::uint32_t value,
                       std::int32_t now) const;

    // The keyed hash of a kind of value (0 a cookie, 1 a series, 2 a passed
    // measurement's cookie), a 32-bit
    // field, the endpoint, the tag and a count.
    std::uint32_t hash(std::uint8_t kind, std::uint32_t field, const Endpoint& to, std::uint8_t tag,
                       std::uint8_t count) const;

    std::array<std::uint8_t, 32> secret_{};
};

} // namespace qor::net
