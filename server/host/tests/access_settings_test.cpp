// Who may join: the access settings as the window applies them, the ban and
// allow lists, kicking by name, and the transport's admission record that a
// real join is refused or admitted by.

#include "server/host/tests/host_fixture.h"

#include "server/world/world.h"

#include "qor/strings/text_conversion.h"

namespace qor::server::test {
namespace {

using S = qor::net::ClientConnection::State;

TEST_F(HostTest, AccessSettingsAreClampedAndCutWhole) {
    struct Row {
        const char* what;
        bool solo;
        std::int32_t coop;
        AccessSettings given;
        std::uint32_t limit;
        std::string password;
        std::uint8_t classes;
        std::u16string sysop;
    };
    auto access = [](std::int32_t limit, std::string password, std::uint8_t classes, std::string sysop) {
        AccessSettings a;
        a.playerLimit = limit;
        a.password = std::move(password);
        a.refusedClasses = classes;
        a.sysopPassword = std::move(sysop);
        return a;
    };
    const std::vector<Row> rows = {
        {"limit 0 gives 1", false, 0, access(0, "", 0, ""), 1, "", 0, u""},
        {"limit 100 gives 32", false, 0, access(100, "", 0, ""), 32, "", 0, u""},
        {"solo with two companions: 3", true, 2, access(100, "", 0, ""), 3, "", 0, u""},
        {"twelve characters keep nine", false, 0, access(8, "abcdefghijkl", 0, ""), 8, "abcdefghi", 0, u""},
        // Eight bytes, then a two-byte letter the ninth byte would split.
        {"no half letter", false, 0, access(8, "abcdefgh\xC3\xA9z", 0, ""), 8, "abcdefgh", 0, u""},
        {"classes 0xFF keep 0x7", false, 0, access(8, "", 0xFF, ""), 8, "", 0x7, u""},
        {"sysop keeps ten units", false, 0, access(8, "", 0, "0123456789AB"), 8, "", 0, u"0123456789"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GameHost::Options o = baseOptions();
        o.solo = r.solo;
        o.coopPlayers = r.coop;
        start(o);
        host->listingChanged = false;
        host->setAccessSettings(r.given);
        EXPECT_EQ(host->options.maxPlayers, r.limit);
        EXPECT_EQ(host->access.password, r.password);
        EXPECT_EQ(host->access.refusedClasses, r.classes);
        EXPECT_EQ(host->options.sysopPassword, r.sysop);
        EXPECT_EQ(host->transport.classMask, r.classes);
        const AccessSettings back = host->accessSettings();
        EXPECT_EQ(back.playerLimit, static_cast<std::int32_t>(r.limit));
        EXPECT_EQ(back.sysopPassword, qor::strings::toUtf8(r.sysop));
        // Only a changed limit is news for the listing.
        EXPECT_EQ(host->listingChanged, r.limit != 8u);
    }
}

TEST_F(HostTest, TheAdmissionRecordFollowsTheListsAndThePassword) {
    start();
    qor::net::HostTransport& t = host->transport;
    EXPECT_FALSE(t.widePasswordSet);
    AccessSettings a;
    a.playerLimit = 8;
    a.passwordRequired = 1; // asked for even though it is empty
    a.minPing = 70000;      // the record holds 16 bits
    a.allowList = {"\xC3\x89mile", "Bob"};
    host->setAccessSettings(a);
    EXPECT_TRUE(t.widePasswordSet);
    EXPECT_EQ(t.widePassword, u"");
    EXPECT_TRUE(t.minPingOn);
    EXPECT_EQ(t.minPing, static_cast<std::uint16_t>(70000));
    EXPECT_FALSE(t.maxPingOn);
    EXPECT_EQ(t.allowList, (std::vector<std::u16string>{u"\u00c9mile", u"Bob"}));

    host->addAccessEntry("", false);
    host->addAccessEntry("Mallory", false);
    host->addAccessEntry("Mallory", false);
    host->banList.push_back({u"Eve", static_cast<std::int32_t>(host->lastFrameMs + 15 * 60000)});
    host->accessChanged();
    EXPECT_EQ(host->banListView(), (std::vector<BanEntry>{{"Mallory", false}, {"Eve", true}}));
    ASSERT_EQ(t.banList.size(), 2u);
    EXPECT_EQ(t.banList[0].expiry, 0); // for good
    EXPECT_EQ(t.banList[1].expiry, host->banList[1].expiry);

    // An index past the end removes nothing, yet the record is rewritten.
    host->access.allowListOnly = 1;
    host->removeAccessEntry(5, true);
    EXPECT_EQ(host->access.allowList.size(), 2u);
    EXPECT_TRUE(t.allowListOnly);
    host->removeAccessEntry(0, false);
    EXPECT_EQ(host->banListView(), (std::vector<BanEntry>{{"Eve", true}}));
    host->removeAccessEntry(1, true);
    EXPECT_EQ(host->access.allowList, std::vector<std::string>{"\xC3\x89mile"});
}

TEST_F(HostTest, AJoinIsRefusedOrAdmittedByTheAccessSettings) {
    struct Row {
        const char* what;
        std::function<void(AccessSettings&, GameHost&)> set;
        std::u16string name;
        std::uint8_t playerClass;
        std::u16string password;
        std::int32_t refusal; // -1: admitted
    };
    const std::vector<Row> rows = {
        {"banned", [](AccessSettings&, GameHost& h) { h.addAccessEntry("Mallory", false); }, u"Mallory", 0, u"", 5},
        {"not on the allow list",
         [](AccessSettings& a, GameHost&) {
             a.allowListOnly = 1;
             a.allowList = {"Alice"};
         },
         u"Bob", 0, u"", 4},
        {"on the allow list",
         [](AccessSettings& a, GameHost&) {
             a.allowListOnly = 1;
             a.allowList = {"Alice"};
         },
         u"Alice", 0, u"", -1},
        {"refused class", [](AccessSettings& a, GameHost&) { a.refusedClasses = 0x2; }, u"Wiz", 1, u"", 7},
        {"wrong password",
         [](AccessSettings& a, GameHost&) {
             a.passwordRequired = 1;
             a.password = "cl\xC3\xA9";
         },
         u"Alice", 0, u"cle", 6},
        {"right password",
         [](AccessSettings& a, GameHost&) {
             a.passwordRequired = 1;
             a.password = "cl\xC3\xA9";
         },
         u"Alice", 0, u"cl\u00e9", -1},
        {"empty password asked", [](AccessSettings& a, GameHost&) { a.passwordRequired = 1; }, u"Alice", 0, u"", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clients.clear();
        start();
        AccessSettings a = host->accessSettings();
        r.set(a, *host);
        host->setAccessSettings(a);
        TestClient& c = join(r.name, r.playerClass, false, r.password);
        if (r.refusal < 0) {
            EXPECT_EQ(c.connection.state, S::Connected);
            EXPECT_EQ(host->clients.size(), 1u);
        } else {
            EXPECT_EQ(c.connection.state, S::JoinRefused);
            EXPECT_EQ(c.connection.failCode, r.refusal);
            EXPECT_TRUE(host->clients.empty());
        }
    }
}

// The password box decides: a password left in the field with the box off
// asks nobody, and the listing and the server information say what a
// joiner meets. A host started with a password and then unticked is open.
TEST_F(HostTest, ThePasswordBoxDecidesWhoIsAskedAndTheListingSaysTheSame) {
    struct Row {
        const char* what;
        std::string started; // the host's start password
        std::uint8_t box;
        std::string password;
        std::u16string typed; // the joiner's
        bool asked;
        bool admitted;
    };
    const std::vector<Row> rows = {
        {"box off, no password", "", 0, "", u"", false, true},
        {"box off, a password in the field", "", 0, "secret", u"", false, true},
        {"box on, no password", "", 1, "", u"", true, true},
        {"box on, the password", "", 1, "secret", u"secret", true, true},
        {"box on, a wrong password", "", 1, "secret", u"guess", true, false},
        {"started with one, box off", "secret", 0, "secret", u"", false, true},
        {"started with one, box on", "secret", 1, "secret", u"guess", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clients.clear();
        GameHost::Options o = baseOptions();
        o.password = r.started;
        start(o);
        AccessSettings a = host->accessSettings();
        EXPECT_EQ(a.passwordRequired, r.started.empty() ? 0 : 1);
        a.passwordRequired = r.box;
        a.password = r.password;
        host->setAccessSettings(a);
        EXPECT_EQ(static_cast<int>(host->listingSummary().access), r.box ? 2 : 0);
        EXPECT_EQ(host->transport.serverInfo.access18 & 0x20, r.box ? 0x20 : 0);
        TestClient& c = join(u"Alice", 0, false, r.typed);
        EXPECT_EQ(c.passwordAsked, r.asked);
        EXPECT_EQ(c.connection.state, r.admitted ? S::Connected : S::JoinRefused);
        EXPECT_EQ(host->clients.size(), r.admitted ? 1u : 0u);
    }
}

TEST_F(HostTest, APlayerLimitLoweredInPlayRefusesTheNextJoin) {
    start();
    join(u"Alice");
    AccessSettings a = host->accessSettings();
    a.playerLimit = 1;
    host->setAccessSettings(a);
    TestClient& late = join(u"Bob");
    EXPECT_EQ(late.connection.state, S::JoinRefused);
    EXPECT_EQ(late.connection.failCode, 11);
    // The console's limit reaches the transport too.
    host->runCommand("set players 2", 0);
    EXPECT_EQ(join(u"Carol").connection.state, S::Connected);
}

TEST_F(HostTest, KickingByNameSparesTheKeptPlayer) {
    start();
    TestClient& me = join(u"Host");
    TestClient& other = join(u"Mallory");
    arrive(me);
    arrive(other);
    const std::uint32_t mine = hosted(me)->objectId;
    host->kickPlayers({"host", "nobody"}, false, mine);
    turns(3);
    EXPECT_NE(hosted(me), nullptr);
    host->kickPlayers({"MALLORY"}, true, mine);
    turns(3);
    EXPECT_EQ(hosted(other), nullptr);
    EXPECT_EQ(host->banListView(), (std::vector<BanEntry>{{"Mallory", false}}));
    ASSERT_EQ(host->transport.banList.size(), 1u);
    host->kickPlayers({"Host"}, false, 0);
    turns(3);
    EXPECT_EQ(hosted(me), nullptr);
}

// A guest of a class the game doesn't take reads why on his screen; the host
// logs it too, though it asks no level or packs of its joiners.
TEST_F(HostTest, ARefusedClassIsLoggedByTheHost) {
    std::vector<std::string> notices;
    GameHost::Options o = baseOptions();
    o.noticeSink = [&](const std::string& line) { notices.push_back(line); };
    start(std::move(o));
    AccessSettings a = host->accessSettings();
    a.refusedClasses = 0x2;
    host->setAccessSettings(a);
    TestClient& c = join(u"Wiz", 1);
    EXPECT_EQ(c.connection.failCode, 7);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Wiz plays a Wizard, and this game takes Warrior or Conjurer characters only"),
              std::string::npos)
        << notices[0];
}

} // namespace
} // namespace qor::server::test
