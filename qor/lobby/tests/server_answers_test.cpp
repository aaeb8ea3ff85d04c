// The server list's text and a host's answer to a discovery ping.

#include "qor/core/byte_writer.h"
#include "qor/lobby/game_info.h"
#include "qor/lobby/server_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

TEST(ServerList, ParsesEntries) {
    const std::string text =
        "# my servers\n"
        "  games.example.org:20000  # the club\r\n"
        "\t10.0.0.5\t\r\n"
        "\n"
        "   \n"
        "#10.0.0.6\n"
        "host.example :18590\x0b\x0c\n"
        "last";
    EXPECT_EQ(parseServerList(text),
              (std::vector<std::string>{"games.example.org:20000", "10.0.0.5", "host.example :18590", "last"}));
    EXPECT_TRUE(parseServerList("").empty());
    EXPECT_TRUE(parseServerList("\n\n#\n").empty());
}

TEST(ServerList, SplitsHostAndPort) {
    struct Case {
        const char* entry;
        bool valid;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"10.0.0.5", true, "10.0.0.5", 18590},
        {"10.0.0.5:20000", true, "10.0.0.5", 20000},
        {"10.0.0.5:20000abc", true, "10.0.0.5", 20000},
        {"10.0.0.5:", false, "", 0},
        {"10.0.0.5:65536", false, "", 0},
        {"10.0.0.5:99999999999", false, "", 0},
        {"10.0.0.5:65535", true, "10.0.0.5", 65535},
        {"10.0.0.5:0", false, "", 0},
        {"10.0.0.5:-1", false, "", 0},
        {"a:b:7", true, "a:b", 7},
    };
    for (const Case& c : cases) {
        const auto split = splitServerEntry(c.entry);
        ASSERT_EQ(split.has_value(), c.valid) << c.entry;
        if (c.valid) {
            EXPECT_EQ(split->host, c.host) << c.entry;
            EXPECT_EQ(split->port, c.port) << c.entry;
        }
    }
}

net::ServerInfo sampleInfo() {
    net::ServerInfo info;
    info.peerCount = 3;
    info.playerLimit = 16;
    info.reserved5 = {0x11, 0x22, 0x33};
    std::memcpy(info.mapName.data(), "estate\0\0x", 9);
    info.access17 = 0x44;
    info.access18 = 0x1D; // closed, low bits 5 (the eighth bit is not ours)
    info.gameFlags = 0x1020;
    info.reserved30 = 0xA1B2C3D4;
    info.minPing = 0;
    info.maxPing = 300;
    info.token = 0xCAFE;
    info.reserved46.fill(0x5A);
    info.reserved66 = 0x0777;
    const char name[] = "Ann's game\0junk";
    info.gameName.assign(name, name + sizeof name - 1);
    return info;
}

TEST(ServerInfoAnswer, BecomesAGameRecord) {
    const net::Endpoint from{0x0A000005, 20001};
    const GameInfo game = gameInfoFromServerInfo(sampleInfo(), from);
    EXPECT_EQ(game.endpoint, from);
    EXPECT_EQ(game.players, 3u);
    EXPECT_EQ(game.maxPlayers, 16u);
    EXPECT_EQ(game.map, "estate");
    EXPECT_EQ(game.name, "Ann's game");
    EXPECT_EQ(game.gameFlags, 0x1020u);
    EXPECT_EQ(game.access, 1);
    EXPECT_EQ(game.statusLow, 5);
    EXPECT_FALSE(game.optionalA); // 0 means absent in an answer
    EXPECT_EQ(game.optionalB, 300);
    EXPECT_EQ(game.questValue, 0x0777u);
    EXPECT_EQ(game.extraByte, 0x44);
    EXPECT_EQ(game.extraWordA, 0x332211u);
    EXPECT_EQ(game.extraWordB, 0xA1B2C3D4u);
    EXPECT_EQ(game.extraBytes[19], 0x5A);
    EXPECT_TRUE(game.channel.empty());

    struct Status {
        std::uint8_t byte;
        std::uint8_t access;
        std::uint8_t low;
    };
    for (const Status s : {Status{0x00, 0, 0}, Status{0x20, 2, 0}, Status{0x30, 1, 0}, Status{0x0F, 0, 7}}) {
        net::ServerInfo info = sampleInfo();
        info.access18 = s.byte;
        info.gameFlags = 0x20; // not a quest: no quest value
        info.minPing = 0xFFFF;
        info.gameName.clear();
        const GameInfo g = gameInfoFromServerInfo(info, from);
        EXPECT_EQ(g.access, s.access) << int(s.byte);
        EXPECT_EQ(g.statusLow, s.low) << int(s.byte);
        EXPECT_EQ(g.questValue, 0u);
        EXPECT_FALSE(g.optionalA);
        EXPECT_EQ(g.name, "");
    }
}

TEST(ServerInfoAnswer, ReadsOnlyWholeAnswers) {
    ByteWriter w;
    w.putU8(0);
    w.putU8(0);
    net::encode(sampleInfo(), w);
    const std::vector<std::uint8_t> datagram = w.bytes;
    const auto read = readServerInfo(datagram);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, 0xCAFEu);
    EXPECT_EQ(*read, sampleInfo());

    std::vector<std::uint8_t> bad = datagram;
    bad[2] = 0x0C;
    EXPECT_FALSE(readServerInfo(bad));
    bad = datagram;
    bad[1] = 1;
    EXPECT_FALSE(readServerInfo(bad));
    // The fixed fields end at payload byte 69.
    EXPECT_TRUE(readServerInfo(std::span(datagram).first(3 + 69)));
    EXPECT_FALSE(readServerInfo(std::span(datagram).first(3 + 68)));
    EXPECT_FALSE(readServerInfo(std::span(datagram).first(2)));
}

} // namespace
} // namespace qor::lobby
