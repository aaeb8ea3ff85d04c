#include "qor/lobby/chat_text.h"
#include "qor/lobby/game_list_session.h"
#include "qor/lobby/line_framing.h"
#include "qor/lobby/lobby_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::lobby {
namespace {

TEST(LoginLines, FiveLinesFromTheSettings) {
    EXPECT_EQ(loginLines("Ann", "WaIMMsbf"), (std::vector<std::string>{
                                                 "CVERS 11015 9472",
                                                 "PASS bralmoqiduv",
                                                 "NICK Ann",
                                                 "apgar WaIMMsbf 0",
                                                 "USER UserName HostName  :RealName",
                                             }));
    LobbySettings settings;
    settings.hostName = "lobby.example";
    settings.serverPassword = "other";
    const auto lines = loginLines("Ann", "x", settings);
    EXPECT_EQ(lines[1], "PASS other");
    EXPECT_EQ(lines[4], "USER UserName HostName lobby.example :RealName");
    // The default settings name no server.
    EXPECT_TRUE(LobbySettings{}.hostName.empty());
    EXPECT_FALSE(LobbySettings{}.endpoint);
}

TEST(LoginLines, ProblemsNameNoSecret) {
    LobbySettings badHost;
    badHost.hostName = "a\r\nb";
    LobbySettings badPass;
    badPass.serverPassword = "sec ret";
    struct Case {
        std::string nick;
        std::string password;
        LobbySettings settings;
        bool problem;
    };
    const Case cases[] = {
        {"Ann", "WaIMMsbf", {}, false}, {"Ann", "", {}, false},          {"", "WaIMMsbf", {}, true},
        {"A nn", "WaIMMsbf", {}, true}, {"A,nn", "WaIMMsbf", {}, true},  {"Ann\n", "WaIMMsbf", {}, true},
        {"Ann", "Wa IMMsbf", {}, true}, {"Ann", "WaI\rMMsbf", {}, true}, {std::string(600, 'n'), "x", {}, true},
        {"Ann", "x", badHost, true},    {"Ann", "x", badPass, true},
    };
    for (const Case& c : cases) {
        const auto problem = loginProblem(c.nick, c.password, c.settings);
        EXPECT_EQ(problem.has_value(), c.problem) << c.nick << "/" << c.password;
        if (problem && !c.password.empty()) {
            EXPECT_EQ(problem->find(c.password), std::string::npos);
        }
        if (problem) {
            EXPECT_EQ(problem->find("sec ret"), std::string::npos);
        }
    }
}

TEST(ChatText, Codec) {
    EXPECT_EQ(encodeChatText(u""), "");
    EXPECT_EQ(encodeChatText(u"plain ASCII"), "plain ASCII");
    EXPECT_EQ(encodeChatText(u"caf\u00e9"), "caf\xe9");
    EXPECT_EQ(encodeChatText(u"a\r\nb"), "a  b");
    EXPECT_EQ(encodeChatText(std::u16string(u"a\0b", 3)), "ab");

    const std::u16string wide = u"\u0416 \u4e2d\u6587 text";
    const std::string packed = encodeChatText(wide);
    ASSERT_GT(packed.size(), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(packed[0]), 0xF0);
    for (std::size_t i = 1; i < packed.size(); ++i)
        EXPECT_GE(static_cast<std::uint8_t>(packed[i]), 0x80) << i;
    EXPECT_EQ(decodeChatText(packed), wide);
    EXPECT_EQ(encodeChatText(u"\u0416\r\n"), encodeChatText(u"\u0416  "));

    EXPECT_EQ(decodeChatText(""), u"");
    EXPECT_EQ(decodeChatText("caf\xe9"), u"caf\u00e9");
    // Control characters are not shown.
    EXPECT_EQ(decodeChatText("a\x01\x1b[2Jb\x7f"), u"a[2Jb");
    // An odd unpacked length loses its last byte: 0xF0 and two bytes unpack
    // to one byte, which makes no code unit.
    EXPECT_EQ(decodeChatText("\xF0\xC1\x80"), u"");
    // Three packed bytes unpack to two: one code unit.
    EXPECT_EQ(decodeChatText(std::string_view("\xF0\xC1\x80\x00", 4)), u"A");

    EXPECT_EQ(joinNicks({}), "");
    EXPECT_EQ(joinNicks({"a"}), "a");
    EXPECT_EQ(joinNicks({"a", "b", "c"}), "a,b,c");
}

TEST(ListNick, AnonymousLogins) {
    EXPECT_EQ(listNick(461), "QoRListcd");
    EXPECT_EQ(listNick(0), "QoRList00");
    EXPECT_EQ(listNick(0xFFFFFFFF), "QoRListff");
    const ListLogin anonymous = listLogin("", "player-secret", 461);
    EXPECT_EQ(anonymous.nick, "QoRListcd");
    EXPECT_EQ(anonymous.password, "QoRListcd");
    const ListLogin own = listLogin("Ann", "WaIMMsbf", 461);
    EXPECT_EQ(own.nick, "Ann");
    EXPECT_EQ(own.password, "WaIMMsbf");
}

TEST(SplitLines, FramesAcrossReads) {
    std::string buffer;
    std::vector<std::string> lines;
    const auto collect = [&](std::string_view line) { lines.emplace_back(line); };
    const auto feed = [&](std::string_view bytes) {
        return splitLines(buffer, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), collect);
    };
    EXPECT_TRUE(feed("one\r"));
    EXPECT_TRUE(feed("\ntwo\n\r\nthr"));
    EXPECT_TRUE(feed("ee\r\r\n"));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three\r"}));
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(feed(std::string(9000, 'x')));
    EXPECT_TRUE(buffer.empty());
}

} // namespace
} // namespace qor::lobby
