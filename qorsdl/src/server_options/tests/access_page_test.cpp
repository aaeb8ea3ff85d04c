#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

// The access sub-page open over a host with two players, the local one first.
struct AccessPage : ServerOptionsFixture {
    AccessPage() {
        host.access.playerLimit = 16;
        host.teams.players = {{"Host", 7, 0}, {"Guest", 9, 0}};
        host.localId = 7;
    }
    void show() {
        open();
        options->showTab(2);
    }
};

TEST(AccessPageTest, PlayerLimitIsClampedAndWrittenBack) {
    struct Case {
        std::u16string typed;
        std::u16string shown;
        int sent;
    };
    for (const Case& c : {Case{u"50", u"32", 32}, Case{u"0", u"1", 1}, Case{u"-3", u"1", 1}, Case{u"abc", u"1", 1},
                          Case{u"12 players", u"12", 12}, Case{u"99999999999999999999", u"32", 32}}) {
        AccessPage f;
        f.show();
        f.type(10133, c.typed);
        EXPECT_EQ(f.at(10133).entryText, c.shown);
        ASSERT_FALSE(f.host.accessSet.empty());
        EXPECT_EQ(f.host.accessSet.back().playerLimit, c.sent);
    }
}

TEST(AccessPageTest, AnEmptyLimitEntryKeepsTheHostsLimit) {
    AccessPage f;
    f.show();
    f.type(10133, u"");
    ASSERT_FALSE(f.host.accessSet.empty());
    EXPECT_EQ(f.host.accessSet.back().playerLimit, 16);
    EXPECT_EQ(f.at(10133).entryText, u"");
}

TEST(AccessPageTest, FillShowsTheHostsSettings) {
    AccessPage f;
    f.host.access.minPing = 40;
    f.host.access.passwordRequired = 1;
    f.host.access.password = "open";
    f.host.access.sysopPassword = "root";
    f.host.access.refusedClasses = 0b010;
    f.host.access.allowListOnly = 1;
    f.host.access.allowList = {"Ann", "Bo"};
    f.show();
    EXPECT_TRUE(f.checked(10129));
    EXPECT_TRUE(f.at(10130).enabled());
    EXPECT_EQ(f.at(10130).entryText, u"40");
    EXPECT_FALSE(f.checked(10131));
    EXPECT_FALSE(f.at(10132).enabled());
    EXPECT_EQ(f.at(10132).entryText, u"");
    EXPECT_TRUE(f.at(10104).enabled());
    EXPECT_EQ(f.at(10104).entryText, u"open");
    EXPECT_EQ(f.at(10136).entryText, u"root");
    EXPECT_EQ(f.at(10133).entryText, u"16");
    EXPECT_EQ(f.rows(10123), (std::vector<std::string>{"access.c:WARRIOR", "access.c:WIZARD", "access.c:CONJURER"}));
    EXPECT_EQ(f.marks(10123), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(f.at(10123).height, 46);
    // The access switch shows the admitted names.
    EXPECT_TRUE(f.options->accessListShown);
    EXPECT_TRUE(f.checked(10206));
    EXPECT_TRUE(f.shown(10109));
    EXPECT_FALSE(f.shown(10105));
    EXPECT_EQ(f.rows(10109), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(f.rows(10200), (std::vector<std::string>{"Host", "Guest"}));
}

TEST(AccessPageTest, UncheckingTheAccessSwitchShowsTheBanList) {
    AccessPage f;
    f.host.access.allowListOnly = 1;
    f.show();
    ASSERT_TRUE(f.shown(10109));
    f.click(10102);
    EXPECT_EQ(f.host.accessSet.back().allowListOnly, 0);
    EXPECT_FALSE(f.options->accessListShown);
    EXPECT_TRUE(f.checked(10207));
    EXPECT_FALSE(f.checked(10206));
    EXPECT_FALSE(f.at(10206).enabled());
    for (const std::uint32_t id : {10105u, 10185u, 10186u, 10187u})
        EXPECT_TRUE(f.shown(id)) << id;
    for (const std::uint32_t id : {10109u, 10188u, 10189u, 10190u})
        EXPECT_FALSE(f.shown(id)) << id;
}

TEST(AccessPageTest, OptionalLimitBoxesSendPresenceAndValue) {
    struct Case {
        std::uint32_t box, entry;
        std::u16string typed;
        std::optional<std::int32_t> sent;
    };
    for (const Case& c : {Case{10129, 10130, u"", 0}, Case{10129, 10130, u"250", 250}, Case{10131, 10132, u"-5", 0},
                          Case{10131, 10132, u"80ms", 80}}) {
        AccessPage f;
        f.show();
        f.at(c.entry).entryText = c.typed;
        f.click(c.box);
        auto limit = [&](const ServerOptions::AccessSettings& a) { return c.box == 10129 ? a.minPing : a.maxPing; };
        ASSERT_FALSE(f.host.accessSet.empty());
        EXPECT_EQ(limit(f.host.accessSet.back()), c.sent) << c.box;
        EXPECT_TRUE(f.at(c.entry).enabled());
        f.click(c.box);
        EXPECT_EQ(limit(f.host.accessSet.back()), std::nullopt) << c.box;
        EXPECT_FALSE(f.at(c.entry).enabled());
    }
}

TEST(AccessPageTest, BannedNamesShowWithAStarAndARowRemovesThatEntry) {
    AccessPage f;
    f.host.bans = {"Ann", "Bo", "Cy"};
    f.show();
    EXPECT_EQ(f.rows(10105), (std::vector<std::string>{"*Ann", "*Bo", "*Cy"}));
    EXPECT_FALSE(f.at(10113).enabled());
    f.clickRow(10105, 2);
    EXPECT_TRUE(f.at(10113).enabled());
    f.click(10113);
    EXPECT_EQ(f.host.last("removeListedName"), "2 ban");
    EXPECT_EQ(f.at(10105).selectedRow, -1);
}

TEST(AccessPageTest, AddingANameGoesToTheListShown) {
    AccessPage f;
    f.show();
    EXPECT_FALSE(f.at(10112).enabled());
    f.type(10111, u"Mallory");
    EXPECT_TRUE(f.at(10112).enabled());
    f.click(10112);
    EXPECT_EQ(f.host.last("addListedName"), "Mallory ban");
    EXPECT_EQ(f.at(10111).entryText, u"");
    f.click(10206);
    f.type(10111, u"Ann");
    f.click(10112);
    EXPECT_EQ(f.host.last("addListedName"), "Ann access");
    f.host.forget();
    f.click(10112); // the entry is empty again
    EXPECT_EQ(f.host.count("addListedName"), 0);
}

TEST(AccessPageTest, ClassRowsFlipTheirBitAndTheSelectionClears) {
    AccessPage f;
    f.host.access.refusedClasses = 0b100;
    f.show();
    f.clickRow(10123, 0);
    EXPECT_EQ(f.host.accessSet.back().refusedClasses, 0b101);
    EXPECT_EQ(f.marks(10123), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(f.at(10123).selectedRow, -1);
    f.clickRow(10123, 2);
    EXPECT_EQ(f.host.accessSet.back().refusedClasses, 0b001);
}

TEST(AccessPageTest, MarksSurviveRefreshesWhileThePlayerStays) {
    AccessPage f;
    f.show();
    f.clickRow(10200, 1);
    EXPECT_EQ(f.marks(10200), (std::vector<bool>{false, true}));
    f.host.teams.players.push_back({"Late", 11, 0});
    f.frame(600);
    EXPECT_EQ(f.rows(10200), (std::vector<std::string>{"Host", "Guest", "Late"}));
    EXPECT_EQ(f.marks(10200), (std::vector<bool>{false, true, false}));
    // Guest leaves and comes back: unmarked.
    f.host.teams.players = {{"Host", 7, 0}};
    f.frame(600);
    f.host.teams.players = {{"Host", 7, 0}, {"Guest", 12, 0}};
    f.frame(600);
    EXPECT_EQ(f.marks(10200), (std::vector<bool>{false, false}));
}

TEST(AccessPageTest, KicksNeverOfferTheLocalPlayerAndSendTheMarkedNames) {
    AccessPage f;
    f.show();
    EXPECT_FALSE(f.at(10191).enabled());
    f.clickRow(10200, 0); // the local player only
    EXPECT_FALSE(f.at(10191).enabled());
    EXPECT_FALSE(f.at(10192).enabled());
    f.clickRow(10200, 1);
    EXPECT_TRUE(f.at(10191).enabled());
    EXPECT_TRUE(f.at(10192).enabled());
    f.click(10192);
    EXPECT_EQ(f.host.last("kickPlayers"), "Host,Guest ban");
    EXPECT_EQ(f.marks(10200), (std::vector<bool>{false, false}));
    f.clickRow(10200, 1);
    f.click(10191);
    EXPECT_EQ(f.host.last("kickPlayers"), "Guest");
}

TEST(AccessPageTest, PasswordsAreTypedIntoStarEntriesAndSentAsTyped) {
    AccessPage f;
    f.host.access.password = "old";
    f.show();
    f.type(10104, u"n3w p\u00e4ss");
    f.type(10136, u"sysop");
    const ServerOptions::AccessSettings& sent = f.host.accessSet.back();
    EXPECT_EQ(sent.password, "n3w p\xc3\xa4ss");
    EXPECT_EQ(sent.sysopPassword, "sysop");
    // The recording fake logs the call, never the record's texts.
    for (const FakeHost::Call& c : f.host.calls)
        EXPECT_EQ(c.args.find("sysop"), std::string::npos) << c.member;
}

TEST(AccessPageTest, JoinedPlayersNamesAreShownAsTheyAre) {
    AccessPage f;
    f.host.teams.players = {{"%s%n%d", 3, 0}, {"100%", 4, 0}};
    f.show();
    EXPECT_EQ(f.rows(10200), (std::vector<std::string>{"%s%n%d", "100%"}));
    f.clickRow(10200, 0);
    f.click(10191);
    EXPECT_EQ(f.host.last("kickPlayers"), "%s%n%d");
}

TEST(AccessPageTest, ASpecialModeShowsTheLimitTheHostKept) {
    AccessPage f;
    f.host.modeName = "Siege";
    f.host.echo = false; // the mode's host keeps its own limit
    f.show();
    f.type(10133, u"30");
    ASSERT_FALSE(f.host.accessSet.empty());
    EXPECT_EQ(f.host.accessSet.front().playerLimit, 30);
    EXPECT_EQ(f.at(10133).entryText, u"16");
}

} // namespace
} // namespace qorsdl::test
