#include "qorsdl/src/app/live_join.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/draw/tests/software_target.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "modes/delve/client/delve_client.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorsdl {
namespace {

qor::lobby::FoundGame found(std::uint16_t port, std::optional<qor::net::ServerExtensionReply> extension,
                            bool answered = true) {
    qor::lobby::FoundGame g = qor::lobby::freshGame({0x7F000001, port});
    g.answered = answered;
    g.extension = std::move(extension);
    return g;
}

TEST(LiveJoin, FlagsFromTheBrowsersRecord) {
    test::SoftwareTarget target(64, 64);
    qor::testdata::TempFolder folder;
    auto font = Font::load(target.renderer, folder.path());
    BrowserScreen browser(*font, {});
    qor::net::ServerExtensionReply ours;
    ours.keyId = 0x99;
    qor::net::ServerExtensionReply plain; // an extension asking nothing
    browser.rows = {found(1, ours), found(2, plain), found(3, std::nullopt), found(4, std::nullopt, false)};

    struct Case {
        int selected;
        std::string address;
        bool expect;
        std::uint8_t stock;
        std::uint64_t key;
    };
    const Case cases[] = {
        {0, "127.0.0.1:1", true, 0, 0x99}, // the selected record names its host
        {1, "127.0.0.1:1", false, 0, 0},   // another row is selected
        {1, "127.0.0.1:2", false, 0, 0},   // a host of ours asking for nothing
        {2, "127.0.0.1:3", false, 1, 0},   // a stock host's answer
        {3, "127.0.0.1:4", false, 0, 0},   // never answered
        {0, "10.0.0.1:18590", false, 0, 0},
    };
    for (const Case& c : cases) {
        browser.selected = c.selected;
        const JoinFlags flags = joinFlagsFor(&browser, c.address);
        EXPECT_EQ(flags.expectExtension, c.expect) << c.address << " " << c.selected;
        EXPECT_EQ(flags.stockHost, c.stock) << c.address;
        EXPECT_EQ(flags.hostKey, c.key) << c.address;
    }
    const JoinFlags none = joinFlagsFor(nullptr, "127.0.0.1:1");
    EXPECT_FALSE(none.expectExtension);
}

TEST(LiveJoin, AFailedJoinWritesTheBrowsersNotice) {
    test::SoftwareTarget target(64, 64);
    qor::testdata::TempFolder folder;
    App app;
    app.process.gameDir = folder.path();
    app.process.font = Font::load(target.renderer, folder.path());
    app.front.browser = std::make_unique<BrowserScreen>(*app.process.font, qor::lobby::GameFinder::Options{});
    EXPECT_FALSE(setUpLiveSession(app, "127.0.0.1:99999"));
    EXPECT_FALSE(app.game.session);
    EXPECT_EQ(app.front.browser->notice, "Couldn't join 127.0.0.1:99999 (see " + logFileShown() + ")");
    EXPECT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    ASSERT_TRUE(app.game.session);
    EXPECT_EQ(app.game.session->host.port, 9);
    app.game.session.reset();
    app.front.browser.reset();
}

// The session's protocol client carries the Delving mode's part, listening
// on its code: the host's item switch reaches the client's item checks.
TEST(LiveJoin, TheSessionsClientCarriesTheDelvingModesPart) {
    test::SoftwareTarget target(64, 64);
    qor::testdata::TempFolder folder;
    App app;
    app.process.gameDir = folder.path();
    registerModeUisOnce();
    makeModeUis(app);
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    qor::client::HeadlessClient& client = app.game.session->client;
    auto* delve = dynamic_cast<qor::client::DelveClient*>(client.findModeClient("delve"));
    ASSERT_NE(delve, nullptr);
    // The Delving screen is bound to it, and its test switches reach it.
    DelveUi* screen = nullptr;
    for (auto& [name, ui] : app.game.modeUis)
        if (name == "delve")
            screen = dynamic_cast<DelveUi*>(ui.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->client(), delve);
    EXPECT_TRUE(modeUisFake(app.game, "--fake-campfire"));
    EXPECT_EQ(delve->campfireOffer.size(), 6u);
    client.modeHandlers.at(0xF4)(qor::server::delvemap::anyClassItemsMessage(1));
    EXPECT_TRUE(client.anyClassItems);
    client.modeHandlers.at(0xF4)(qor::server::delvemap::objectiveMessage({2, 0, 1, 3, -1, "Hunt"}));
    EXPECT_EQ(delve->objectiveVersion, 1u);
    unbindModeUis(app.game);
    EXPECT_EQ(screen->client(), nullptr);
    app.game.session.reset();
}

// The character file in use goes with the join: a quest's host is handed
// the player's character when the client connects.
TEST(LiveJoin, TheClientCarriesTheCharacterFilesBytes) {
    qor::testdata::TempFolder folder;
    const std::vector<std::uint8_t> bytes{1, 2, 3, 250, 0, 7, 8, 9, 10};
    {
        std::ofstream out(folder / "Tester.plr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    App app;
    app.process.gameDir = folder.path();
    app.process.playerSetup.quest = true;
    app.game.characterFile = folder / "Tester.plr";
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    EXPECT_EQ(app.game.session->client.characterFile, bytes);
    EXPECT_EQ(app.game.session->client.profile.quest, 1);
    // No file, or one that can't be read, gives none.
    app.game.characterFile = folder / "missing.plr";
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    EXPECT_TRUE(app.game.session->client.characterFile.empty());
    app.game.characterFile.clear();
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    EXPECT_TRUE(app.game.session->client.characterFile.empty());
    app.game.session.reset();
}

// The character's colours go with the join, in their stored order, so that
// the host shows them (and sends them back for the player's own doll).
TEST(LiveJoin, TheJoinCarriesTheCharactersColours) {
    App app;
    app.process.playerSetup.colours = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}}};
    const qor::client::PlayerProfile profile = clientProfile(app.game);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(profile.appearance[i], i + 1) << i;
}

// The host dresses a new character in street clothes of his colour choices
// and tells the client only which pieces: the session's world knows the
// colour modifiers, so a respawn dresses the doll's pieces in those colours.
TEST(LiveJoin, TheSessionsWorldDressesTheDefaultOutfitInItsModifiers) {
    std::string table =
        "WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\nEFFECTIVENESS\nArmorQuality1\nEND\nEND\n"
        "MATERIAL\nSteel\nEND\nMaterial1\nEND\nEND\nENCHANTMENT\nReplenishment1\nEND\n";
    for (int i = 1; i <= 32; ++i)
        table += "UserColor" + std::to_string(i) + "\nCOLOR = " + std::to_string(i) + " 0 0;\nEND\n";
    table += "END\n";
    App app;
    app.process.modifiers = qor::things::ModifierDb(table);
    const std::uint8_t u = app.process.modifiers.find("UserColor1")->id;
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    qor::client::World& world = app.game.session->client.world;
    ASSERT_EQ(world.outfitColourOffset, u);
    EXPECT_EQ(world.defaultWeaponColours,
              (std::array<std::uint8_t, 3>{app.process.modifiers.find("ArmorQuality1")->id,
                                           app.process.modifiers.find("Material1")->id,
                                           app.process.modifiers.find("Replenishment1")->id}));

    // A warrior of a network game with pants of colour 3 and shoes of 5 and 6.
    std::vector<std::uint8_t> joined(129, 0);
    joined[0] = 0x2D;
    joined[1] = 4;
    joined[86] = 3;
    joined[89] = 5;
    joined[90] = 6;
    world.apply(joined.data(), joined.size(), 1);
    const std::uint8_t respawn[] = {0xE9, 4, 0, 0, 0, 0, 0, 0xFF, 0x01};
    world.apply(respawn, sizeof respawn, 2);
    const qor::client::PlayerInfo& p = world.players.at(4);
    EXPECT_EQ(p.armour.at(qor::client::armour_kind::StreetPants),
              (qor::client::OutfitPiece{255, static_cast<std::uint8_t>(u + 3), 255, 255}));
    EXPECT_EQ(p.armour.at(qor::client::armour_kind::StreetSneakers),
              (qor::client::OutfitPiece{static_cast<std::uint8_t>(u + 6), static_cast<std::uint8_t>(u + 5), 255, 255}));
    app.game.session.reset();

    // A table without the colour modifiers leaves the outfit uncoloured.
    app.process.modifiers = qor::things::ModifierDb("WEAPON_DEFINITIONS\nEND\n");
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    EXPECT_FALSE(app.game.session->client.world.outfitColourOffset);
    EXPECT_EQ(app.game.session->client.world.defaultWeaponColours, (std::array<std::uint8_t, 3>{255, 255, 255}));
    app.game.session.reset();
}

} // namespace
} // namespace qorsdl
