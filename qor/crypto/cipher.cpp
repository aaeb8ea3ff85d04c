#include "qor/crypto/cipher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qor/core/endian.h"
#include "qor/crypto/blowfish_tables.h"
#include "qor/crypto/key_table.h"

namespace qor {

namespace {

void checkBlocks(std::size_t size) {
    if (size % 8 != 0)
        throw std::invalid_argument("Blowfish: data size is not a multiple of the block size");
}

} // namespace

Blowfish::Blowfish(const void* key, std::size_t keyLength) {
    std::copy(std::begin(detail::kBlowfishInitP), std::end(detail::kBlowfishInitP), p_.begin());
    std::copy(std::begin(detail::kBlowfishInitS), std::end(detail::kBlowfishInitS), s_.begin());
    if (keyLength < 1 || keyLength > 56)
        throw std::invalid_argument("Blowfish: key must be 1 to 56 bytes");
    const auto* k = static_cast<const std::uint8_t*>(key);
    std::size_t at = 0;
    for (auto& word : p_) {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w = (w << 8) | k[at];
            at = at + 1 == keyLength ? 0 : at + 1;
        }
        word ^= w;
    }
    std::uint32_t l = 0, r = 0;
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        encipherWords(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (std::size_t i = 0; i < s_.size(); i += 2) {
        encipherWords(l, r);
        s_[i] = l;
        s_[i + 1] = r;
    }
}

void Blowfish::encipherWords(std::uint32_t& left, std::uint32_t& right) const {
    const std::uint32_t* s = s_.data();
    auto f = [s](std::uint32_t x) {
        return ((s[std::uint8_t(x >> 24)] + (s + 256)[std::uint8_t(x >> 16)]) ^ (s + 512)[std::uint8_t(x >> 8)]) +
               (s + 768)[std::uint8_t(x)];
    };
    std::uint32_t l = left, r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= f(l);
        r ^= p_[i + 1];
        l ^= f(r);
    }
    l ^= p_[16];
    r ^= p_[17];
    // The last round's swap is undone: the halves come out crossed.
    left = r;
    right = l;
}

void Blowfish::decipherWords(std::uint32_t& left, std::uint32_t& right) const {
    const std::uint32_t* s = s_.data();
    auto f = [s](std::uint32_t x) {
        return ((s[std::uint8_t(x >> 24)] + (s + 256)[std::uint8_t(x >> 16)]) ^ (s + 512)[std::uint8_t(x >> 8)]) +
               (s + 768)[std::uint8_t(x)];
    };
    std::uint32_t l = left, r = right;
    for (int i = 17; i > 1; i -= 2) {
        l ^= p_[i];
        r ^= f(l);
        r ^= p_[i - 1];
        l ^= f(r);
    }
    l ^= p_[1];
    r ^= p_[0];
    left = r;
    right = l;
}

void Blowfish::encipherBlock(void* block) const {
    auto* b = static_cast<std::uint8_t*>(block);
    std::uint32_t l = loadBe32(b), r = loadBe32(b + 4);
    encipherWords(l, r);
    storeBe32(b, l);
    storeBe32(b + 4, r);
}

void Blowfish::decipherBlock(void* block) const {
    auto* b = static_cast<std::uint8_t*>(block);
    std::uint32_t l = loadBe32(b), r = loadBe32(b + 4);
    decipherWords(l, r);
    storeBe32(b, l);
    storeBe32(b + 4, r);
}

void Blowfish::encipher(void* data, std::size_t size) const {
    checkBlocks(size);
    auto* b = static_cast<std::uint8_t*>(data);
    // Four blocks at a time: each block's rounds wait on its own table
    // loads, and four independent blocks side by side keep those waits
    // apart. The same bytes as block by block.
    constexpr std::size_t lanes = 4;
    const std::uint32_t* s = s_.data();
    auto f = [s](std::uint32_t x) {
        return ((s[std::uint8_t(x >> 24)] + (s + 256)[std::uint8_t(x >> 16)]) ^ (s + 512)[std::uint8_t(x >> 8)]) +
               (s + 768)[std::uint8_t(x)];
    };
    std::size_t at = 0;
    for (; at + lanes * 8 <= size; at += lanes * 8) {
        std::uint32_t l[lanes], r[lanes];
        for (std::size_t j = 0; j < lanes; ++j) {
            l[j] = loadBe32(b + at + 8 * j);
            r[j] = loadBe32(b + at + 8 * j + 4);
        }
        for (int i = 0; i < 16; i += 2) {
            for (std::size_t j = 0; j < lanes; ++j) {
                l[j] ^= p_[i];
                r[j] ^= f(l[j]);
            }
            for (std::size_t j = 0; j < lanes; ++j) {
                r[j] ^= p_[i + 1];
                l[j] ^= f(r[j]);
            }
        }
        for (std::size_t j = 0; j < lanes; ++j) {
            storeBe32(b + at + 8 * j, r[j] ^ p_[17]);
            storeBe32(b + at + 8 * j + 4, l[j] ^ p_[16]);
        }
    }
    for (; at < size; at += 8)
        encipherBlock(b + at);
}

void Blowfish::decipher(void* data, std::size_t size) const {
    checkBlocks(size);
    auto* b = static_cast<std::uint8_t*>(data);
    for (std::size_t at = 0; at < size; at += 8)
        decipherBlock(b + at);
}

Blowfish gameFileCipher(int index, const StockKeys& keys) {
    const StockKey key = keys.key(index);
    return Blowfish(key.data(), key.size());
}

} // namespace qor
