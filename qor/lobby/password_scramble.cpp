#include "qor/lobby/password_scramble.h"

#include <algorithm>
#include <array>

namespace qor::lobby {

std::string scramblePassword(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
    const std::size_t n = std::min<std::size_t>(count, 8);
    std::array<std::uint8_t, 8> result{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = bytes[i];
        const std::uint8_t b = i == 0 ? 0 : bytes[n - i];
        result[i] = (a & 1) ? static_cast<std::uint8_t>((a << 1) & b) : static_cast<std::uint8_t>(a ^ b);
    }
    std::string text(8, 'a');
    for (std::size_t i = 0; i < 8; ++i)
        text[i] = kAlphabet[result[i] & 63];
    return text;
}

} // namespace qor::lobby
