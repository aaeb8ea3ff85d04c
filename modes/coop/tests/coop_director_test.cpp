// The director's construction, the options it gives the host, attaching
// and detaching, the carry of ids, and the mode's entry.

#include "modes/coop/coop_entry.h"
#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "qor/script/builtin_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::coop::test {
namespace {

TEST(CoopDirectorOptions, PartySizeTitleAndListing) {
    struct Case {
        std::int32_t size;
        std::uint8_t playerClass;
        std::int32_t coopPlayers;
        const char* title;
    };
    const Case cases[] = {{0, 1, 0, "Coop Wizard"}, {9, 2, 3, "Coop Conjurer"}, {3, 0, 2, "Coop Warrior"}};
    for (const Case& c : cases) {
        CoopDirector::Options o;
        o.partySize = c.size;
        o.playerClass = c.playerClass;
        CoopDirector d(o);
        qor::server::GameHost::Options host;
        EXPECT_TRUE(d.configure(host).empty());
        EXPECT_TRUE(host.solo);
        EXPECT_EQ(host.coopPlayers, c.coopPlayers) << c.size;
        EXPECT_EQ(host.maxPlayers, static_cast<std::uint32_t>(c.coopPlayers + 1));
        EXPECT_EQ(host.gameName, c.title);
        EXPECT_EQ(host.capabilityBits & 0x10, 0x10u);
        EXPECT_EQ(host.listedMode, 0x1000u);
        EXPECT_TRUE(host.modeMessages.count(kCoopCode));
        EXPECT_TRUE(host.chatHook && host.onPlayerJoined && host.onPlayerLeft && host.onClientReady &&
                    host.onKeysCarried && host.rewriteMessage && host.onCharacterReceived && host.playerModeFlags);
    }
}

TEST(CoopDirectorOptions, SeedAndBuiltins) {
    // 0 and the multiples of the modulus that a u32 holds seed the engine with 1.
    CoopDirector::Options o;
    for (const std::uint32_t seed : {0u, 2147483647u, 4294967294u}) {
        o.seed = seed;
        CoopDirector d(o);
        std::minstd_rand one(1);
        EXPECT_EQ(d.rng()(), one()) << seed;
    }
    o.seed = 5;
    CoopDirector multiple(o);
    std::minstd_rand five(5);
    EXPECT_EQ(multiple.rng()(), five());
    for (std::size_t i = 0; i < CoopDirector::kBuiltinNames.size(); ++i) {
        const auto index = qor::script::builtinIndex(CoopDirector::kBuiltinNames[i]);
        EXPECT_EQ(qor::coop::CoopDirectorTestAccess::builtinIds(multiple)[i],
                  index ? static_cast<std::int32_t>(*index) : -1)
            << CoopDirector::kBuiltinNames[i];
    }
}

TEST_F(CoopTest, AttachSetsTheHooksAccessAndMapExitAndStopPutsThemBack) {
    CoopDirector::Options o;
    o.playerClass = 2;
    startCoop(o);
    director->stop(*host);
    ASSERT_FALSE(director->attached());
    int hostsOwn = 0;
    host->simulation().saveHook = [&hostsOwn](const std::string&, qor::server::ServerObject*) {
        ++hostsOwn;
        return true;
    };
    director->start(*host);
    // The director's hook hands the exit on to the one it found.
    EXPECT_TRUE(host->simulation().saveHook("x", nullptr));
    EXPECT_EQ(hostsOwn, 1);
    EXPECT_EQ(host->world().modeHooks, director.get());
    EXPECT_EQ(host->simulation().modeHooks, director.get());
    EXPECT_EQ(host->accessSettings().refusedClasses, 0x3);
    EXPECT_EQ(host->accessSettings().playerLimit, 4);
    ASSERT_TRUE(host->simulation().saveHook);
    director->stop(*host);
    EXPECT_EQ(host->world().modeHooks, nullptr);
    EXPECT_EQ(host->simulation().modeHooks, nullptr);
    ASSERT_TRUE(host->simulation().saveHook);
    host->simulation().saveHook("x", nullptr);
    EXPECT_EQ(hostsOwn, 2);
    // Every step of the party is in: no seam says it is missing.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("not in this build") != std::string::npos; }));
    EXPECT_FALSE(director->attached());
}

TEST_F(CoopTest, StopBesideAnotherModesHooksLeavesThemAndDetaches) {
    startCoop();
    qor::server::ModeHooks other;
    host->world().modeHooks = &other;
    host->simulation().modeHooks = &other;
    director->stop(*host);
    EXPECT_EQ(host->world().modeHooks, &other);
    EXPECT_EQ(host->simulation().modeHooks, &other);
    EXPECT_FALSE(director->attached());
    host->world().modeHooks = nullptr;
    host->simulation().modeHooks = nullptr;
}

TEST_F(CoopTest, ADirectorGoneWithoutStopLeavesNoHookBehind) {
    startCoop();
    director.reset();
    EXPECT_EQ(host->world().modeHooks, nullptr);
    EXPECT_EQ(host->simulation().modeHooks, nullptr);
    // The world goes on stepping without it.
    turns(5);
}

TEST_F(CoopTest, CarryTranslatesMembersAndClearsHoldersWithoutATable) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& g = joinCoop(u"Guest", 0);
    arrive(g);
    ASSERT_EQ(director->party().size(), 2u);
    const std::uint32_t hostId = director->party()[0].objectId;
    qor::server::KeyCarry table{{hostId, 900}};
    director->copies()[5] = 1;
    director->carryIds(&table);
    EXPECT_EQ(director->party()[0].objectId, 900u);
    EXPECT_EQ(director->party()[1].objectId, 0u); // not carried
    EXPECT_EQ(director->copies().size(), 1u);     // kept with a table
    director->copies()[5] = 1;
    qor::coop::CoopDirectorTestAccess::sceneViewers(*director).insert(7);
    director->baseHealth()[3] = {};
    director->partyCreatures().push_back({1, 2});
    qor::coop::CoopDirectorTestAccess::wipeBy(*director) = 4;
    director->carryIds(nullptr);
    EXPECT_EQ(director->party()[0].objectId, 0u);
    EXPECT_TRUE(director->copies().empty());
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::sceneViewers(*director).empty());
    EXPECT_TRUE(director->baseHealth().empty());
    EXPECT_TRUE(director->partyCreatures().empty());
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::wipeBy(*director), 0u);
    (void)h;
}

TEST(CoopEntry, OptionsFromTexts) {
    struct Case {
        std::map<std::string, std::string> options;
        std::uint8_t playerClass;
        std::int32_t difficulty;
    };
    const Case cases[] = {
        {{}, 1, 1},
        {{{"class", "7"}}, 2, 1},
        {{{"class", "-3"}}, 0, 1},
        {{{"difficulty", "12abc"}}, 1, 3},
        {{{"class", " +1"}, {"difficulty", "x"}}, 1, 0},
        {{{"class", "99999999999999999999999"}}, 2, 1},
        {{{"class", "-99999999999999999999999"}}, 0, 1},
        {{{"Class", "0"}}, 1, 1},
    };
    for (const Case& c : cases) {
        const CoopDirector::Options o = directorOptions(c.options, 42);
        EXPECT_EQ(o.playerClass, c.playerClass);
        EXPECT_EQ(o.difficulty, c.difficulty);
        EXPECT_EQ(o.seed, 42u);
        EXPECT_EQ(o.partySize, 4);
    }
}

TEST(CoopEntry, RegisteredOnceWithItsFields) {
    qor::modes::Registry table;
    qor::modes::registerMode_coop(table);
    const qor::modes::ModeEntry* e = table.find("coop");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Co-op Campaign");
    EXPECT_EQ(e->order, 30);
    EXPECT_EQ(e->maxPlayers, 4);
    EXPECT_TRUE(e->stockClients);
    EXPECT_TRUE(e->unlisted);
    EXPECT_FALSE(e->clientAtStart);
    EXPECT_EQ(e->opcodes, (std::vector<std::uint8_t>{0xF7}));
    ASSERT_EQ(e->options.size(), 2u);
    EXPECT_EQ(e->options[0].key, "class");
    EXPECT_EQ(e->options[0].label, "Campaign");
    EXPECT_EQ(e->options[0].defaultValue, 1);
    EXPECT_TRUE(e->options[0].shownInHostMenu());
    EXPECT_EQ(e->options[1].choices.back(), "Nightmare");
    EXPECT_TRUE(e->options[1].shownInHostMenu());
    qor::modes::ServerContext context;
    context.seed = 5;
    context.options = {{"class", "2"}};
    std::unique_ptr<qor::modes::ServerMode> mode = e->makeServer(context);
    auto* d = dynamic_cast<CoopDirector*>(mode.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->options().playerClass, 2);
    EXPECT_THROW(qor::modes::registerMode_coop(table), std::invalid_argument);
}

} // namespace
} // namespace qor::coop::test
