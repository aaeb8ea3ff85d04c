#include "qor/net/extension_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The header fields of a client block, as the host reads them.
std::optional<std::uint16_t> versionOf(const Bytes& block) {
    const auto header = readExtensionHeader(block, kClientBlockMagic);
    return header ? std::optional<std::uint16_t>(header->version) : std::nullopt;
}
std::optional<std::uint32_t> tokenOf(const Bytes& block) {
    const auto header = readExtensionHeader(block, kClientBlockMagic);
    return header ? std::optional<std::uint32_t>(header->token) : std::nullopt;
}

TEST(ClientBlock, VersionsAndSizes) {
    const Bytes bare = writeClientExtension(0x04030201, 0, 0, 0, {});
    EXPECT_EQ(bare, (Bytes{0x00, 0x00, 0xF0, 'Q', 'X', 'S', 'D', 0x01, 0x00, 0x01, 0x02, 0x03, 0x04}));

    const Bytes features = writeClientExtension(1, 3, 0, 0, {});
    EXPECT_EQ(features.size(), 17u);
    EXPECT_EQ(versionOf(features), 2);

    const Bytes level = writeClientExtension(1, 0, 0, 7, {});
    EXPECT_EQ(level.size(), 27u);
    EXPECT_EQ(versionOf(level), 4);
    EXPECT_EQ(clientExtensionFeatures(level), 0u);
    EXPECT_EQ(clientExtensionPackTypes(level), 0u);
    EXPECT_EQ(clientExtensionLevel(level), 7);

    KeyProof proof;
    proof.present = true;
    proof.keyId = 0x1122334455667788;
    proof.key[0] = 0xAB;
    const Bytes keyed = writeClientExtension(9, 0, 0, 0, proof);
    EXPECT_EQ(keyed.size(), 67u);
    const KeyProof back = clientExtensionKeyProof(keyed);
    EXPECT_TRUE(back.present);
    EXPECT_EQ(back.keyId, proof.keyId);
    EXPECT_EQ(back.key, proof.key);
    EXPECT_EQ(tokenOf(keyed), 9u);
}

TEST(ClientBlock, CutAndMalformed) {
    Bytes v4 = writeClientExtension(1, 3, 0x55, 7, {});
    v4.resize(26);
    EXPECT_EQ(clientExtensionFeatures(v4), 3u);
    EXPECT_EQ(clientExtensionPackTypes(v4), 0x55u);
    EXPECT_FALSE(clientExtensionLevel(v4).has_value());

    KeyProof zero;
    zero.present = true; // keyId 0 is no proof
    EXPECT_FALSE(clientExtensionKeyProof(writeClientExtension(1, 0, 0, 0, zero)).present);

    Bytes tagged = writeClientExtension(1, 0, 0, 0, {});
    tagged[1] = 1;
    EXPECT_FALSE(tokenOf(tagged).has_value());
    Bytes twelve = writeClientExtension(1, 0, 0, 0, {});
    twelve.resize(12);
    EXPECT_FALSE(versionOf(twelve).has_value());
    EXPECT_FALSE(readExtensionHeader(writeClientExtension(1, 0, 0, 0, {}), kServerBlockMagic).has_value());
}

TEST(ServerBlock, VersionsAndSizes) {
    ServerExtension level;
    level.ownLevel = 7;
    const Bytes v4 = writeServerExtension(5, level);
    EXPECT_EQ(v4.size(), 31u);
    const ServerExtensionReply r4 = readServerExtension(v4);
    EXPECT_TRUE(r4.valid);
    EXPECT_EQ(r4.version, 4);
    EXPECT_EQ(r4.ownLevel, 7);
    EXPECT_EQ(r4.token, 5u);

    ServerExtension types;
    types.packTypes = 0x99;
    types.packsText = "pack";
    const ServerExtensionReply r3 = readServerExtension(writeServerExtension(1, types));
    EXPECT_EQ(r3.version, 3);
    EXPECT_EQ(r3.packsText, "pack");

    ServerExtension plain;
    plain.packsText = "not sent";
    const Bytes v1 = writeServerExtension(1, plain);
    EXPECT_EQ(v1.size(), 18u);
    EXPECT_EQ(readServerExtension(v1).version, 1);

    ServerExtension keyed;
    keyed.ownLevel = 7;
    keyed.keyId = 42;
    keyed.packsText = "ab";
    const Bytes v5 = writeServerExtension(1, keyed);
    EXPECT_EQ(v5.size(), 39u + 2u);
    EXPECT_EQ(readServerExtension(v5).keyId, 42u);
}

TEST(ServerBlock, ShortAndHigherVersions) {
    ServerExtension types;
    types.packTypes = 1;
    types.packsText = "abcdef";
    Bytes v3 = writeServerExtension(1, types);
    v3.resize(v3.size() - 2); // the length byte says more than remains
    EXPECT_FALSE(readServerExtension(v3).valid);

    ServerExtension keyed;
    keyed.ownLevel = 7;
    keyed.keyId = 3;
    Bytes v6 = writeServerExtension(1, keyed);
    v6[7] = 6;
    v6.push_back(0xEE);
    const ServerExtensionReply r = readServerExtension(v6);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.keyId, 3u);
}

TEST(ServerBlock, PacksTextCut) {
    std::string commaAt200(300, 'x');
    commaAt200[200] = ',';
    commaAt200[201] = ' ';
    EXPECT_EQ(cutPacksText(commaAt200).size(), 200u);

    std::string commaAt254(300, 'x');
    commaAt254[254] = ',';
    commaAt254[255] = ' ';
    EXPECT_EQ(cutPacksText(commaAt254).size(), 255u);

    std::string twoByte(300, 'x');
    twoByte[254] = static_cast<char>(0xC3);
    twoByte[255] = static_cast<char>(0xA9);
    EXPECT_EQ(cutPacksText(twoByte).size(), 254u);

    std::string allContinuation(300, static_cast<char>(0x80));
    EXPECT_EQ(cutPacksText(allContinuation).size(), 0u);
}

TEST(KeyDigest, StableHexThatFollowsEveryByte) {
    KeyProof proof;
    proof.present = true;
    proof.keyId = 77;
    proof.key.fill(5);
    const std::string digest = clientKeyDigest(proof);
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(clientKeyDigest(proof), digest);
    KeyProof otherKey = proof;
    otherKey.key[31] = 6;
    EXPECT_NE(clientKeyDigest(otherKey), digest);
    KeyProof otherId = proof;
    otherId.keyId = 78;
    EXPECT_NE(clientKeyDigest(otherId), digest);
}

} // namespace
} // namespace qor::net
