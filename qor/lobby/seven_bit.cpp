#include "qor/lobby/seven_bit.h"

namespace qor::lobby {

std::vector<std::uint8_t> packSevenBit(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> out;
    out.reserve((count * 8 + 6) / 7);
    const std::size_t bits = count * 8;
    for (std::size_t bit = 0; bit < bits; ++bit) {
        const std::size_t k = bit % 7;
        if (k == 0) {
            if (!out.empty())
                out.back() |= 0x80;
            out.push_back(0);
        }
        if ((bytes[bit / 8] >> (bit % 8)) & 1)
            out.back() |= static_cast<std::uint8_t>(1u << k);
    }
    return out;
}

std::vector<std::uint8_t> unpackSevenBit(const std::uint8_t* text, std::size_t count, std::size_t size) {
    std::vector<std::uint8_t> out(size, 0);
    const std::size_t wanted = size * 8;
    std::size_t bit = 0;
    for (std::size_t i = 0; i < count && bit < wanted; ++i)
        for (int k = 0; k < 7 && bit < wanted; ++k, ++bit)
            if ((text[i] >> k) & 1)
                out[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    return out;
}

} // namespace qor::lobby
