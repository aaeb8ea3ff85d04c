// The rules pages over a real in-process host: the rules callbacks reach the
// host's rules files, so a file saved from the window is on disk in the
// map's folder, is listed, and loads back into the rules the host gives;
// a typed name that is no plain file name writes nothing anywhere.
#include "qorsdl/src/server_options/host_callbacks.h"
#include "qorsdl/src/server_options/tests/rules_pages_fixture.h"

#include "qorsdl/src/host/local_host.h"

#include "server/host/tests/host_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qorsdl::test {
namespace {

class HostRulesTest : public RulesPagesTest {
protected:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }

    HostRulesTest() {
        for (const std::uint32_t id : {1u, 2u, 3u, kWall}) {
            qor::things::SpellRecord& spell = things.spells.emplace_back();
            spell.name = std::string(qor::things::spellName(id));
            spell.title = "SPELL:" + spell.name;
            spell.flags = kCommon;
        }
        things.buildIndex();
        std::filesystem::create_directories(data.path() / "maps" / "arena");
        qor::map::writeMapFile(data.path() / "maps" / "arena" / "arena.map", qor::server::test::hostMap().build(),
                               things, qor::testdata::testKeyTable());
        HostSettings s;
        s.map = "arena";
        s.port = 0;
        s.loopbackOnly = true;
        s.serverName = "Rules";
        local = std::make_unique<LocalHost>(things, nullptr, gameData, nullptr, data.path(), s);
        host.settings.mapName = "arena";
        host.settings.modeFlags = ServerOptions::kArena;
        host.maps = {{"arena", ServerOptions::kArena, 2, 8}};
        // The fake answers the window's other members; the rules go to the host.
        ServerOptions::Callbacks callbacks = host.callbacks();
        fillRulesCallbacks(callbacks, *local);
        gui::Resources resources;
        resources.strings = &strings;
        options = std::make_unique<ServerOptions>(resources, folder.path(), std::move(callbacks));
    }
    ~HostRulesTest() override {
        options.reset();
        local.reset();
        LocalHost::shutdown(0);
    }

    ServerOptions::RuleSet hostRules(const std::string& file) {
        return local->withGame([&](qor::server::GameHost& g) { return g.loadRulesFor("arena", 0x100, file); });
    }
    std::filesystem::path rulesFolder() const { return data.path() / "maps" / "arena"; }

    qor::things::ThingDb things = qor::server::test::makeHostThings();
    qor::things::GameData gameData{qor::server::test::kHostGameData};
    qor::testdata::TempFolder data{"qor-servopts-host"};
    std::unique_ptr<LocalHost> local;
};

TEST_F(HostRulesTest, ARulesFileSavedFromTheWindowLoadsBackIntoTheHostsRules) {
    ASSERT_EQ(options->callbacks.things, &things);
    options->open();
    click(10152);
    frame();
    ASSERT_NE(options->advancedPage, nullptr);
    EXPECT_TRUE(rows(10170).empty());

    // Spell 2 and the bow off, then saved as "Tourney".
    tab(10164);
    clickSpell(2);
    tab(10165);
    click(1520); // the first weapon row: the bow
    ASSERT_EQ(options->editedRules.weapons, 0xFFFFFFFFu & ~0x4u);
    tab(10167);
    type(10171, u"Tourney");
    click(10172);

    const std::filesystem::path file = rulesFolder() / "tourney.rul";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("set spell \"SPELL_ARACHNAPHOBIA\" off"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("set weapon \"Bow\" off"), std::string::npos) << text.str();

    const ServerOptions::RuleSet loaded = hostRules("tourney.rul");
    EXPECT_FALSE(loaded.spellAllowed(2));
    EXPECT_TRUE(loaded.spellAllowed(1));
    EXPECT_EQ(loaded.weapons & 0x4u, 0u);
    EXPECT_EQ(loaded.weapons & 0x8u, 0x8u);

    // The host lists it; loading it from the list gives the same rules; deleting removes the file.
    options->closeAdvanced();
    click(10152);
    frame();
    EXPECT_EQ(rows(10170), std::vector<std::string>{"tourney"});
    options->loadedRules = {};
    clickRow(10170, 0);
    click(10174);
    EXPECT_EQ(options->loadedRules, loaded);
    clickRow(10170, 0);
    click(10175);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(rows(10170).empty());
}

TEST_F(HostRulesTest, ANameThatIsNoPlainFileNameWritesNothing) {
    options->open();
    click(10152);
    frame();
    const auto files = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data.path()))
            found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::filesystem::path> before = files();
    for (const std::u16string name : {u"../x", u"a/b", u"..\\x"}) {
        type(10171, name);
        click(10172);
        key(SDLK_ESCAPE);
    }
    EXPECT_EQ(files(), before);
    // Even when the host is asked straight away, it refuses.
    EXPECT_FALSE(options->callbacks.saveRulesFile("arena", "../x", {}, 0x100));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "maps" / "x.rul"));
}

// The program's callbacks over its host carry these members too.
TEST_F(HostRulesTest, TheProgramsCallbacksReachTheHostsRulesFiles) {
    const ServerOptions::Callbacks cb = makeServerOptionsCallbacks(*local);
    EXPECT_EQ(cb.things, &things);
    ASSERT_TRUE(cb.mapRules && cb.onlineRules && cb.rulesFiles && cb.saveRulesFile && cb.deleteRulesFile);
    EXPECT_FALSE(cb.onlineRules().has_value()); // not an online game
    ServerOptions::RuleSet rules;
    rules.armor = ~0x40u;
    EXPECT_TRUE(cb.saveRulesFile("arena", "Mine", rules, 0x100));
    EXPECT_EQ(cb.rulesFiles("arena"), std::vector<std::string>{"mine"});
    EXPECT_EQ(cb.mapRules("arena", 0x100, std::string("mine.rul")).armor & 0x40u, 0u);
    // Without a file name the host reads the player's own file, then the map's.
    EXPECT_EQ(cb.mapRules("arena", 0x100, std::nullopt).armor, 0xFFFFFFFFu);
    cb.deleteRulesFile("arena", "mine");
    EXPECT_TRUE(cb.rulesFiles("arena").empty());
}

} // namespace
} // namespace qorsdl::test
