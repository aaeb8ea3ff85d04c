#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor {

// Incremental SHA-256 (FIPS 180-4). No shared state: one context per user.
class Sha256 {
public:
    Sha256() { start(); }

    void start();
    void update(const char* data, std::size_t length);
    void update(const std::uint8_t* data, std::size_t length) { update(reinterpret_cast<const char*>(data), length); }
    // Pads and writes the digest; the context is not reset.
    void finish(std::array<std::uint8_t, 32>& digest);

    static void digest(const char* data, std::size_t length, std::array<std::uint8_t, 32>& out);

private:
    void compress();

    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> block_{};
    std::uint64_t buffered_ = 0;
    std::uint64_t bitLength_ = 0;
};

} // namespace qor
