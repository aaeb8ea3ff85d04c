// What the menus' starts host: the map, the kind of game and the save a
// solo start continues.
#include "qorsdl/src/app/launchers.h"

#include "qorsdl/src/app/app.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

App& withStockServerSettings(App& app) {
    app.process.config = std::make_unique<qor::config::Config>();
    app.process.config->set("ServerName", "Stock Name");
    app.process.config->set("MaxPlayers", "8");
    app.process.config->set("ItemRespawn", "1");
    app.process.config->set("CamperAlarm", "1");
    app.process.config->set("MapCycle", "0");
    app.process.settings.serverUpdateRate = 90;
    app.process.options.loopback = true;
    app.process.options.menuHostPort = 4321;
    return app;
}

// The menus' hosting addresses start on the chat map, whatever map a
// previous game had; a network game takes the stock server settings, a
// quest of one's own only its item respawn and camper alarm.
TEST(Launchers, WhatTheMenusAddressesHost) {
    App app;
    withStockServerSettings(app);
    struct Case {
        const char* address;
        bool network, quest;
        const char* name;
        int maxPlayers;
        bool mapCycle;
    };
    const Case cases[] = {
        {"@host", true, false, "Stock Name", 8, false},
        {"@hostnetquest", true, true, "Stock Name", 8, false},
        {"@hostquest", false, true, "qorsdl", 16, true},
    };
    for (const Case& c : cases) {
        const std::optional<MenuHost> host = menuHost(app.process, c.address);
        ASSERT_TRUE(host) << c.address;
        const HostSettings& s = host->settings;
        EXPECT_EQ(s.map, "So_Druid") << c.address;
        EXPECT_EQ(host->network, c.network) << c.address;
        EXPECT_EQ(s.quest, c.quest) << c.address;
        EXPECT_FALSE(s.solo) << c.address;
        EXPECT_EQ(s.serverName, c.name) << c.address;
        EXPECT_EQ(s.maxPlayers, c.maxPlayers) << c.address;
        EXPECT_EQ(s.mapCycle, c.mapCycle) << c.address;
        EXPECT_TRUE(s.itemRespawn && s.camperAlarm) << c.address;
        EXPECT_EQ(s.updateRate, 90) << c.address;
        EXPECT_EQ(s.port, 4321) << c.address;
        EXPECT_TRUE(s.loopbackOnly) << c.address;
    }
    for (const char* join : {"127.0.0.1:18590", "", "@hostnetedit", "@solomode:Tide", "@hostnetmode:"})
        EXPECT_FALSE(menuHost(app.process, join)) << join;
    // Without --host-loopback a game of the menus answers on every address.
    app.process.options.loopback = false;
    EXPECT_FALSE(menuHost(app.process, "@host")->settings.loopbackOnly);
}

// A solo start hosts the map it asks for on a free port of 127.0.0.1, with
// its character file; a continued save is kept as the save to continue.
TEST(Launchers, ASoloStartKeepsItsSave) {
    App app;
    withStockServerSettings(app);
    app.process.saveRoot = "/saves";
    app.process.options.playerFile = "/other/Player.plr";
    Menus::SoloStart start;
    start.mapPath = "/saves/Save/WORKING/Wiz02a.map";
    start.characterPath = "/saves/Save/SAVE0003/Player.plr";
    start.saveName = "SAVE0003";
    HostSettings s = soloHostSettings(app.process, start);
    EXPECT_TRUE(s.solo);
    EXPECT_EQ(s.map, start.mapPath.string()); // the save's own copy of its map
    EXPECT_EQ(s.continueSave, "SAVE0003");
    EXPECT_EQ(s.characterFile, start.characterPath);
    EXPECT_EQ(s.saveFolder, std::filesystem::path("/saves"));
    EXPECT_EQ(s.port, 0);
    EXPECT_TRUE(s.loopbackOnly);
    EXPECT_EQ(s.updateRate, 90);
    EXPECT_EQ(s.serverName, "qorsdl"); // a solo game takes no stock server settings
    // A new game continues nothing; without a file of its own the command
    // line's character plays.
    start.saveName.clear();
    start.characterPath.clear();
    start.mapPath = "/game/maps/Wiz01a/Wiz01a.map";
    s = soloHostSettings(app.process, start);
    EXPECT_TRUE(s.continueSave.empty());
    EXPECT_EQ(s.map, "Wiz01a");
    EXPECT_EQ(s.characterFile, app.process.options.playerFile);
}

} // namespace
} // namespace qorsdl
