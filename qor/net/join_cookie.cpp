#include "qor/net/join_cookie.h"

#include "qor/crypto/sha256.h"

#include <random>

namespace qor::net {

namespace {

std::uint32_t windowAt(std::int32_t now) {
    return static_cast<std::uint32_t>(now) >> JoinCookies::kWindowShift;
}

} // namespace

JoinCookies::JoinCookies() {
    std::random_device source;
    for (std::size_t i = 0; i < secret_.size(); i += 4) {
        const std::uint32_t draw = source();
        for (std::size_t b = 0; b < 4; ++b)
            secret_[i + b] = static_cast<std::uint8_t>(draw >> (8 * b));
    }
}

// The secret, then fixed-length fields: a keyed hash whose first bytes no one
// without the secret can foretell.
std::uint32_t JoinCookies::hash(std::uint8_t kind, std::uint32_t field, const Endpoint& to, std::uint8_t tag,
                                std::uint8_t count) const {
    const std::uint8_t fields[13] = {kind,
                                     static_cast<std::uint8_t>(field),
                                     static_cast<std::uint8_t>(field >> 8),
                                     static_cast<std::uint8_t>(field >> 16),
                                     static_cast<std::uint8_t>(field >> 24),
                                     static_cast<std::uint8_t>(to.address),
                                     static_cast<std::uint8_t>(to.address >> 8),
                                     static_cast<std::uint8_t>(to.address >> 16),
                                     static_cast<std::uint8_t>(to.address >> 24),
                                     static_cast<std::uint8_t>(to.port),
                                     static_cast<std::uint8_t>(to.port >> 8),
                                     tag,
                                     count};
    Sha256 sha;
    sha.update(secret_.data(), secret_.size());
    sha.update(fields, sizeof fields);
    std::array<std::uint8_t, 32> digest{};
    sha.finish(digest);
    return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
           static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

std::uint32_t JoinCookies::windowed(std::uint8_t kind, const Endpoint& to, std::uint8_t tag,
                                    std::uint32_t window) const {
    return (hash(kind, window, to, tag, 0) & ~1u) | (window & 1u);
}

bool JoinCookies::checkWindowed(std::uint8_t kind, const Endpoint& from, std::uint8_t tag, std::uint32_t value,
                                std::int32_t now) const {
    std::uint32_t window = windowAt(now);
    if ((window & 1u) != (value & 1u))
        window = (window - 1) & (~0u >> kWindowShift); // made in the window before
    return windowed(kind, from, tag, window) == value;
}

std::uint32_t JoinCookies::make(const Endpoint& to, std::uint8_t tag, std::int32_t now) const {
    return windowed(0, to, tag, windowAt(now));
}

bool JoinCookies::check(const Endpoint& from, std::uint8_t tag, std::uint32_t cookie, std::int32_t now) const {
    return checkWindowed(0, from, tag, cookie, now);
}

std::uint32_t JoinCookies::makePassed(const Endpoint& to, std::uint8_t tag, std::int32_t now) const {
    return windowed(2, to, tag, windowAt(now));
}

bool JoinCookies::checkPassed(const Endpoint& from, std::uint8_t tag, std::uint32_t value, std::int32_t now) const {
    return checkWindowed(2, from, tag, value, now);
}

std::uint32_t JoinCookies::makeSeries(const Endpoint& to, std::uint8_t tag, std::uint8_t count,
                                      std::int32_t start) const {
    const auto field = static_cast<std::uint32_t>(start);
    return (hash(1, field, to, tag, count) & 0xFFFF0000u) | (field & 0xFFFFu);
}

std::optional<std::int32_t> JoinCookies::seriesStart(const Endpoint& from, std::uint8_t tag, std::uint8_t count,
                                                     std::uint32_t value, std::int32_t now,
                                                     std::int32_t maxAgeMs) const {
    // The age first: most values that aren't ours fail it without a hash.
    // The hash covers the whole start, so a value echoed a multiple of 65.5
    // seconds late does not pass for a young one.
    const auto age = static_cast<std::int32_t>((static_cast<std::uint32_t>(now) - value) & 0xFFFFu);
    if (age > maxAgeMs)
        return std::nullopt;
    const std::int32_t start =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(age));
    if ((hash(1, static_cast<std::uint32_t>(start), from, tag, count) & 0xFFFF0000u) != (value & 0xFFFF0000u))
        return std::nullopt;
    return start;
}

} // namespace qor::net
