#include "qorsdl/src/hosting/bot_setup.h"
#include "qorsdl/src/hosting/join_address.h"
#include "qorsdl/src/hosting/listing_decision.h"
#include "qorsdl/src/hosting/server_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qorsdl {
namespace {

qor::config::Config stockWith(const std::string& lines) {
    return qor::config::Config(lines + "---\nMousePickup = Left\n---\n");
}

TEST(ServerSettings, NumbersListsAndSwitches) {
    EXPECT_EQ(settingNumber("  -12abc"), -12);
    EXPECT_EQ(settingNumber("+7"), 7);
    EXPECT_EQ(settingNumber("x1"), 0);
    const auto stock = stockWith("LessonLimit = 10,20,30,40,50\nTimeLimit = 300\nEmpty =\nGap = 10,,20\nTail = 5,\n");
    EXPECT_EQ(settingList(stock, "LessonLimit"), (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(settingList(stock, "Gap"), (std::vector<int>{10, 0, 20}));
    EXPECT_EQ(settingList(stock, "Tail"), (std::vector<int>{5}));
    EXPECT_TRUE(settingList(stock, "Empty").empty());
    EXPECT_TRUE(settingList(stock, "Missing").empty());
    EXPECT_EQ(limitSlots(settingList(stock, "LessonLimit"), 999), (std::array<int, 5>{10, 20, 30, 50, 40}));
    EXPECT_EQ(limitSlots(settingList(stock, "TimeLimit"), 255), (std::array<int, 5>{255, 0, 0, 0, 0}));
    EXPECT_EQ(limitSlots({-5, 2000}, 999), (std::array<int, 5>{0, 999, 0, 0, 0}));

    struct Switch {
        std::optional<std::string> value;
        bool on;
    };
    for (const Switch& s : {Switch{std::nullopt, false}, Switch{"", false}, Switch{"0", false}, Switch{"1", true},
                            Switch{"abc", false}, Switch{"-3", true}, Switch{"4294967296", false}})
        EXPECT_EQ(settingSwitch(s.value), s.on) << s.value.value_or("(absent)");
    struct Limit {
        std::optional<std::string> value;
        std::optional<std::uint32_t> limit;
    };
    for (const Limit& l : {Limit{"40", 32u}, Limit{"12", 12u}, Limit{"0", std::nullopt}, Limit{"-4", std::nullopt},
                           Limit{"many", std::nullopt}, Limit{"", std::nullopt}, Limit{std::nullopt, std::nullopt}})
        EXPECT_EQ(maxPlayersSetting(l.value), l.limit) << l.value.value_or("(absent)");
}

TEST(ListingDecision, Table) {
    OnlineLogin saved{std::string("Ann"), "pw", false, false};
    OnlineLogin none{};
    OnlineLogin skipped{std::nullopt, "", true, false};
    OnlineLogin lan{std::nullopt, "", false, true};
    const std::string notLoggedIn =
        "you aren't logged in to ZIRV (Online > Network), and ZIRV lists a game under its host's login";
    struct Case {
        const OnlineLogin* menus;
        bool allowed, wanted;
        int verdict;
        std::string login, reason;
    };
    const Case cases[] = {
        {&saved, true, true, 0, "Ann", ""},
        {&saved, false, true, 1, "", "ZIRV is off here (--no-zirv)"},
        {&saved, true, false, 2, "", ""},
        {&none, true, true, 1, "", notLoggedIn},
        {nullptr, true, true, 1, "", notLoggedIn},
        {&skipped, true, true, 1, "", "you chose Skip Login, and ZIRV lists a game under its host's login"},
        {&lan, true, true, 1, "", notLoggedIn},
        {&lan, false, true, 1, "", notLoggedIn},
        {&lan, true, false, 2, "", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ListingDecision d = decideListing(c.menus, c.allowed, c.wanted);
        EXPECT_EQ(d.verdict, c.verdict) << i;
        EXPECT_EQ(d.login, c.login) << i;
        EXPECT_EQ(d.reason, c.reason) << i;
    }
}

TEST(ListingDecision, PortNoticeAndListingChanges) {
    EXPECT_EQ(portInUseNotice(18590, 18591),
              "Port 18590 is in use on this computer (another game or server): this game is on port 18591.");
    EXPECT_FALSE(portInUseNotice(18590, 18590));
    EXPECT_FALSE(portInUseNotice(0, 40000));

    ListingWatch watch;
    EXPECT_FALSE(watch.listedChange(false));
    EXPECT_EQ(watch.listedChange(true), "ZIRV: the game is listed (its channel made, its record posted)");
    EXPECT_FALSE(watch.listedChange(true));
    EXPECT_EQ(watch.listedChange(false), "ZIRV: the game is off the list (connecting again)");
    EXPECT_FALSE(watch.errorChange(""));
    EXPECT_EQ(watch.errorChange("timed out"), "ZIRV: the game couldn't be posted: timed out (trying again every 30 s)");
    EXPECT_FALSE(watch.errorChange("timed out"));
    EXPECT_FALSE(watch.errorChange("")); // back to none: no line
}

// Where a hosted game can be found: the port sentence for every kind but a
// local run, and only off the port the LAN lists ask on.
TEST(ListingDecision, TheListingLine) {
    struct Case {
        ListingDecision decision;
        std::uint16_t port;
        const char* text;
    };
    const std::string moved =
        "; port 18590 was taken, so LAN game lists (which ask on 18590) won't find it: join by address";
    const Case cases[] = {
        {{0, "ann", ""},
         18591,
         "hosting: posting to ZIRV as ann's_game, and answering LAN game lists (UDP port 18591)"},
        {{0, "ann", ""},
         18590,
         "hosting: posting to ZIRV as ann's_game, and answering LAN game lists (UDP port 18590)"},
        {{1, "", "ZIRV is off here (--no-zirv)"},
         18590,
         "hosting: LAN only (UDP port 18590), not posted to ZIRV: ZIRV is off here (--no-zirv)"},
        {{1, "", "why"}, 40000, "hosting: LAN only (UDP port 40000), not posted to ZIRV: why"},
        {{2, "", ""}, 40000, "hosting: not listed (a local run, UDP port 40000)"},
        {{7, "", ""}, 40000, ""},
    };
    for (const Case& c : cases) {
        const bool sentence = c.decision.verdict < 2 && c.port != 18590;
        EXPECT_EQ(listingText(c.decision, "hosting", c.port), std::string(c.text) + (sentence ? moved : ""))
            << int(c.decision.verdict) << " " << c.port;
    }
    // A host on the loopback address answers no LAN list, whatever its port:
    // the line says who can join it instead.
    const std::string local =
        "only this computer can join it (127.0.0.1, UDP port 18591), so LAN game lists won't find it";
    EXPECT_EQ(listingText({0, "ann", ""}, "hosting", 18591, true), "hosting: posting to ZIRV as ann's_game; " + local);
    EXPECT_EQ(listingText({1, "", "why"}, "hosting", 18591, true), "hosting: not posted to ZIRV: why; " + local);
    EXPECT_EQ(listingText({2, "", ""}, "hosting", 18591, true), "hosting: not listed (a local run, UDP port 18591)");
    // The address to give for a loopback host, and the port always with it.
    EXPECT_EQ(joinAddressToGive(true, 18591), "127.0.0.1:18591");
    // A network host gives its outward address; a computer with none can
    // only be joined from itself, and the words give the address that does
    // reach it instead of a placeholder.
    EXPECT_EQ(joinAddressToGive(false, 18590, std::string("192.168.1.20")), "192.168.1.20:18590");
    EXPECT_EQ(joinAddressToGive(false, 18590, std::nullopt),
              "127.0.0.1:18590 (from this computer only: it has no network address)");
    EXPECT_EQ(joinAddressToGive(true, 18590, std::string("192.168.1.20")), "127.0.0.1:18590");
    const std::string here = joinAddressToGive(false, 18590);
    EXPECT_EQ(here.find("this computer's address"), std::string::npos) << here;
    EXPECT_NE(here.find(":18590"), std::string::npos) << here;
}

TEST(BotSetup, CountsRangesAndThePanel) {
    EXPECT_EQ(botClassList({2, 0, 1}), (std::vector<std::uint8_t>{0, 0, 2}));
    EXPECT_EQ(botCountSum({1, -1, 0}), 1); // a warrior is wanted
    EXPECT_EQ(botClassList({1, -1, 0}), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(botCountSum({0, 0, 0}), 0);
    const BotRange a = clampBotRange(1, 0);
    EXPECT_EQ(a.easiest, 1);
    EXPECT_EQ(a.hardest, 1);
    const BotRange b = clampBotRange(-5, 9);
    EXPECT_EQ(b.easiest, 0);
    EXPECT_EQ(b.hardest, 2);

    BotsPanelState panel;
    addBotStatuses(panel, {{"Bot A", "playing", 3, 9},
                           {"Bot B", "left", 0, 0},
                           {"Bot C", "dead", 1, 2},
                           {"Bot D", "joining", 0, 0},
                           {"Bot E", "failed", 0, 0}});
    EXPECT_EQ(panel.botsInGame, 2);
    EXPECT_EQ(panel.lines,
              (std::vector<std::string>{"Bot A\tplaying  3-9", "Bot C\tdead  1-2", "Bot D\tjoining  0-0"}));
    EXPECT_EQ(maxBotsFor(std::nullopt), 14);
    EXPECT_EQ(maxBotsFor(1), 0);
    EXPECT_EQ(maxBotsFor(16), 14);
}

TEST(BotSetup, ThePrivateMapsFolder) {
    const auto one = privateBotMapsFolder();
    const auto two = privateBotMapsFolder();
    EXPECT_NE(one, two);
    struct stat info {};
    ASSERT_EQ(::stat(one.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::remove(one);
    std::filesystem::remove(two);
}

} // namespace
} // namespace qorsdl
