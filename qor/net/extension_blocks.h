#pragma once

// The blocks that the program's own clients ("QXSD") and hosts ("QXSV")
// exchange beside the stock join: each a whole join datagram 00 00 F0, magic,
// u16 version, u32 token, then the fields of its version.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::net {

inline constexpr std::string_view kClientBlockMagic = "QXSD";
inline constexpr std::string_view kServerBlockMagic = "QXSV";
inline constexpr std::size_t kExtensionHeaderSize = 13;
// The level of this program that its blocks announce.
inline constexpr std::uint16_t kProgramLevel = 7;

struct KeyProof {
    std::uint64_t keyId = 0;
    std::array<std::uint8_t, 32> key{};
    bool present = false;
};

// The host's feature bit that says it handles the edit session's game
// message: its game is a live edit session.
inline constexpr std::uint32_t kHostHoldsEditSession = 0x08;

struct ServerExtension {
    std::uint16_t version = 1; // the lowest version to write
    std::uint8_t rateMultiplier = 1;
    std::uint32_t hostFeatures = 0;
    std::uint64_t packTypes = 0;
    std::string packsText;
    std::uint16_t minLevel = 0;
    std::uint16_t ownLevel = 0;
    std::uint64_t keyId = 0;
};

struct ServerExtensionReply {
    std::uint32_t token = 0;
    std::uint16_t version = 0;
    std::uint8_t rateMultiplier = 0;
    std::uint32_t hostFeatures = 0;
    std::uint64_t packTypes = 0;
    std::string packsText;
    std::uint16_t minLevel = 0;
    std::uint16_t ownLevel = 0;
    std::uint64_t keyId = 0;
    bool valid = false;
};

struct ExtensionHeader {
    std::uint16_t version = 0;
    std::uint32_t token = 0;
    std::size_t fieldsOffset = kExtensionHeaderSize;
};

void writeExtensionHeader(std::vector<std::uint8_t>& out, std::string_view magic, std::uint16_t version,
                          std::uint32_t token);
void appendU64(std::vector<std::uint8_t>& out, std::uint64_t value);
std::uint64_t readU64(const std::uint8_t* bytes);

std::vector<std::uint8_t> writeClientExtension(std::uint32_t token, std::uint32_t features, std::uint64_t packTypes,
                                               std::uint16_t level, const KeyProof& proof);
std::vector<std::uint8_t> writeServerExtension(std::uint32_t token, const ServerExtension& extension);
ServerExtensionReply readServerExtension(std::span<const std::uint8_t> datagram);
std::optional<ExtensionHeader> readExtensionHeader(std::span<const std::uint8_t> datagram, std::string_view magic);

// The host's readers of a client block; none when the block or field is not there.
std::optional<std::uint32_t> clientExtensionFeatures(std::span<const std::uint8_t> datagram);
std::optional<std::uint64_t> clientExtensionPackTypes(std::span<const std::uint8_t> datagram);
std::optional<std::uint16_t> clientExtensionLevel(std::span<const std::uint8_t> datagram);
KeyProof clientExtensionKeyProof(std::span<const std::uint8_t> datagram);

// 32 lower-case hex characters: the first half of a SHA-256 over a fixed
// label, the key value and the key.
std::string clientKeyDigest(const KeyProof& proof);

// The packs text as the server block carries it: at most 255 bytes, cut at a
// ", " where one allows, else before a UTF-8 continuation byte.
std::string cutPacksText(std::string_view text);

} // namespace qor::net
