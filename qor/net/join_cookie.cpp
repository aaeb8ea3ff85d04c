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
std::uint32_t JoinCookies::make(const Endpoint& to, std::uint8_t tag, std::uint32_t window) const {
    const std::uint8_t fields[11] = {static_cast<std::uint8_t>(window),
                                     static_cast<std::uint8_t>(window >> 8),
                                     static_cast<std::uint8_t>(window >> 16),
                                     static_cast<std::uint8_t>(window >> 24),
                                     static_cast<std::uint8_t>(to.address),
                                     static_cast<std::uint8_t>(to.address >> 8),
                                     static_cast<std::uint8_t>(to.address >> 16),
                                     static_cast<std::uint8_t>(to.address >> 24),
                                     static_cast<std::uint8_t>(to.port),
                                     static_cast<std::uint8_t>(to.port >> 8),
                                     tag};
    Sha256 hash;
    hash.update(secret_.data(), secret_.size());
    hash.update(fields, sizeof fields);
    std::array<std::uint8_t, 32> digest{};
    hash.finish(digest);
    const std::uint32_t mac = static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
                              static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
    return (mac & ~1u) | (window & 1u);
}

std::uint32_t JoinCookies::make(const Endpoint& to, std::uint8_t tag, std::int32_t now) const {
    return make(to, tag, windowAt(now));
}

bool JoinCookies::check(const Endpoint& from, std::uint8_t tag, std::uint32_t cookie, std::int32_t now) const {
    std::uint32_t window = windowAt(now);
    if ((window & 1u) != (cookie & 1u))
        window = (window - 1) & (~0u >> kWindowShift); // made in the window before
    return make(from, tag, window) == cookie;
}

// Tickets hash a "window" with the top bit set, which no cookie window has.
std::uint32_t JoinCookies::makeTicket(const Endpoint& to, std::uint8_t tag, std::int32_t now) const {
    const std::uint32_t sent = static_cast<std::uint32_t>(now) & 0xFFFFu;
    return (make(to, tag, 0x80000000u | sent) & 0xFFFF0000u) | sent;
}

std::optional<std::int32_t> JoinCookies::ticketAge(const Endpoint& from, std::uint8_t tag, std::uint32_t ticket,
                                                   std::int32_t now, std::int32_t maxAgeMs) const {
    // The age first: most values that aren't tickets fail it without a hash.
    const std::uint32_t sent = ticket & 0xFFFFu;
    const auto age = static_cast<std::int32_t>((static_cast<std::uint32_t>(now) - sent) & 0xFFFFu);
    if (age > maxAgeMs || (make(from, tag, 0x80000000u | sent) & 0xFFFF0000u) != (ticket & 0xFFFF0000u))
        return std::nullopt;
    return age;
}

} // namespace qor::net
