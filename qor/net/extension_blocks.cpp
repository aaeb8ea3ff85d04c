#include "qor/net/extension_blocks.h"

#include "qor/core/endian.h"
#include "qor/crypto/sha256.h"

#include <algorithm>
#include <cstring>

namespace qor::net {

namespace {

// Shared by every client and host of this program; 18 bytes.
constexpr std::string_view kDigestLabel = "qor client key v1:";
static_assert(kDigestLabel.size() == 18);

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
} // namespace

void writeExtensionHeader(std::vector<std::uint8_t>& out, std::string_view magic, std::uint16_t version,
                          std::uint32_t token) {
    out.clear();
    out.push_back(0x00);
    out.push_back(0x00);
    out.push_back(0xF0);
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : 0);
    appendU16(out, version);
    appendU32(out, token);
}

void appendU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t readU64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::vector<std::uint8_t> writeClientExtension(std::uint32_t token, std::uint32_t features, std::uint64_t packTypes,
                                               std::uint16_t level, const KeyProof& proof) {
    const std::uint16_t version = proof.present ? 5 : level != 0 ? 4 : packTypes != 0 ? 3 : features != 0 ? 2 : 1;
    std::vector<std::uint8_t> out;
    writeExtensionHeader(out, kClientBlockMagic, version, token);
    if (version >= 2)
        appendU32(out, features);
    if (version >= 3)
        appendU64(out, packTypes);
    if (version >= 4)
        appendU16(out, level);
    if (version >= 5) {
        appendU64(out, proof.keyId);
        out.insert(out.end(), proof.key.begin(), proof.key.end());
    }
    return out;
}

std::string cutPacksText(std::string_view text) {
    if (text.size() <= 255)
        return std::string(text);
    for (std::size_t p = 253; p >= 1; --p)
        if (text[p] == ',' && text[p + 1] == ' ')
            return std::string(text.substr(0, p));
    for (std::size_t m = 255; m >= 1; --m) {
        const auto next = static_cast<std::uint8_t>(text[m]);
        if (next < 0x80 || next > 0xBF)
            return std::string(text.substr(0, m));
    }
    return {};
}

std::vector<std::uint8_t> writeServerExtension(std::uint32_t token, const ServerExtension& e) {
    std::uint16_t version = e.version;
    if (e.minLevel != 0 || e.ownLevel != 0)
        version = std::max<std::uint16_t>(version, e.keyId != 0 ? 5 : 4);
    else if (e.keyId != 0)
        version = std::max<std::uint16_t>(version, 5);
    else if (e.packTypes != 0)
        version = std::max<std::uint16_t>(version, 3);
    std::vector<std::uint8_t> out;
    writeExtensionHeader(out, kServerBlockMagic, version, token);
    out.push_back(e.rateMultiplier);
    appendU32(out, e.hostFeatures);
    const bool levels = e.minLevel != 0 || e.ownLevel != 0 || e.keyId != 0;
    if (e.packTypes != 0 || levels) {
        appendU64(out, e.packTypes);
        const std::string text = cutPacksText(e.packsText);
        out.push_back(static_cast<std::uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    if (levels) {
        appendU16(out, e.minLevel);
        appendU16(out, e.ownLevel);
    }
    if (e.keyId != 0)
        appendU64(out, e.keyId);
    return out;
}

std::optional<ExtensionHeader> readExtensionHeader(std::span<const std::uint8_t> d, std::string_view magic) {
    if (d.size() < kExtensionHeaderSize || d[0] != 0 || d[1] != 0 || d[2] != 0xF0 || magic.size() != 4)
        return std::nullopt;
    if (std::memcmp(d.data() + 3, magic.data(), 4) != 0)
        return std::nullopt;
    return ExtensionHeader{loadLe16(d.data() + 7), loadLe32(d.data() + 9), kExtensionHeaderSize};
}

ServerExtensionReply readServerExtension(std::span<const std::uint8_t> d) {
    ServerExtensionReply reply;
    const auto header = readExtensionHeader(d, kServerBlockMagic);
    if (!header || d.size() < 18)
        return reply;
    reply.token = header->token;
    reply.version = header->version;
    reply.rateMultiplier = d[13];
    reply.hostFeatures = loadLe32(d.data() + 14);
    if (reply.version < 3) {
        reply.valid = true;
        return reply;
    }
    if (d.size() < 27)
        return reply;
    reply.packTypes = readU64(d.data() + 18);
    const std::size_t n = d[26];
    if (d.size() < 27 + n)
        return reply;
    reply.packsText.assign(reinterpret_cast<const char*>(d.data() + 27), n);
    if (reply.version == 3) {
        reply.valid = true;
        return reply;
    }
    if (d.size() < 31 + n)
        return reply;
    reply.minLevel = loadLe16(d.data() + 27 + n);
    reply.ownLevel = loadLe16(d.data() + 29 + n);
    if (reply.version == 4) {
        reply.valid = true;
        return reply;
    }
    if (d.size() < 39 + n)
        return reply;
    reply.keyId = readU64(d.data() + 31 + n);
    reply.valid = true;
    return reply;
}

std::optional<std::uint32_t> clientExtensionFeatures(std::span<const std::uint8_t> d) {
    const auto header = readExtensionHeader(d, kClientBlockMagic);
    if (!header)
        return std::nullopt;
    if (header->version < 2 || d.size() < 17)
        return 0u;
    return loadLe32(d.data() + 13);
}

std::optional<std::uint64_t> clientExtensionPackTypes(std::span<const std::uint8_t> d) {
    const auto header = readExtensionHeader(d, kClientBlockMagic);
    if (!header)
        return std::nullopt;
    if (header->version < 3)
        return 0u;
    if (d.size() < 25)
        return std::nullopt;
    return readU64(d.data() + 17);
}

std::optional<std::uint16_t> clientExtensionLevel(std::span<const std::uint8_t> d) {
    const auto header = readExtensionHeader(d, kClientBlockMagic);
    if (!header)
        return std::nullopt;
    if (header->version < 4)
        return std::uint16_t{0};
    if (d.size() < 27)
        return std::nullopt;
    return loadLe16(d.data() + 25);
}

KeyProof clientExtensionKeyProof(std::span<const std::uint8_t> d) {
    KeyProof proof;
    const auto header = readExtensionHeader(d, kClientBlockMagic);
    if (!header || header->version < 5 || d.size() < 67)
        return proof;
    const std::uint64_t keyId = readU64(d.data() + 27);
    if (keyId == 0)
        return proof;
    proof.keyId = keyId;
    std::memcpy(proof.key.data(), d.data() + 35, 32);
    proof.present = true;
    return proof;
}

std::string clientKeyDigest(const KeyProof& proof) {
    Sha256 hash;
    hash.update(kDigestLabel.data(), kDigestLabel.size());
    std::vector<std::uint8_t> id;
    appendU64(id, proof.keyId);
    hash.update(id.data(), id.size());
    hash.update(proof.key.data(), proof.key.size());
    std::array<std::uint8_t, 32> digest{};
    hash.finish(digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

} // namespace qor::net
