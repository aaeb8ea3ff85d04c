// The client's own play: the secondary weapon with its swaps and quivers,
// the autopilot's outcomes, hunting, travel links and the live wall blocks
// of the navigation map.

#include "client/headless_client.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Types 1 Staff (wand), 2 Sword, 3 Quiver, 4 Bow, 5 Apple, 6 Greatsword
// (warriors only), 7 Transporter, 8 Elevator, 9 Marker.
const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Staff", "WAND", {});
        b.addTypeOfClass("Sword", "WEAPON", {});
        b.addTypeOfClass("Quiver", "WEAPON", {"SUBCLASS = QUIVER"});
        b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW"});
        b.addTypeOfClass("Apple", "FOOD", {});
        b.addTypeOfClass("Greatsword", "WEAPON", {});
        b.addTypeOfClass("Transporter", "TRANSPORTER", {"XFER = TransporterXfer"});
        b.addTypeOfClass("Elevator", "ELEVATOR", {"XFER = ElevatorXfer"});
        b.addTypeOfClass("Marker", "IMMOBILE", {});
        return b.parsed();
    }();
    return db;
}

const qor::things::ModifierDb& modifiers() {
    static const qor::things::ModifierDb db("WEAPON_DEFINITIONS\nGreatsword\nCLASSUSE = WARRIOR;\nEND\nEND\n");
    return db;
}

struct Fixture {
    HeadlessClient client{PlayerProfile{}, &things(), {}, {}};
    std::vector<Bytes> sent;
    Fixture() {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> bytes) {
            if (outgoing)
                sent.emplace_back(bytes.begin(), bytes.end());
        };
        client.localPlayerId = 7;
    }
    void hold(std::uint16_t id, std::uint16_t type, bool equipped = false) {
        InventoryItem item;
        item.id = id;
        item.type = type;
        item.equipped = equipped;
        client.world.inventory[id] = item;
    }
    void report(std::uint8_t code, std::uint16_t id, int extra = -1) {
        Bytes m{code, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
        if (extra >= 0)
            m.push_back(static_cast<std::uint8_t>(extra));
        client.onItemReport(m.data(), m.size());
    }
    static Bytes idMessage(std::uint8_t code, std::uint16_t id) {
        return {code, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
    }
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        for (const ClientEvent& e : client.takeEvents())
            out.push_back(e.text);
        return out;
    }
    void at(std::int32_t x, std::int32_t y) {
        client.world.viewKnown = true;
        client.world.viewPosition = {x, y};
    }
};

TEST(SecondaryWeapon, APickedUpSecondWeaponBecomesTheSecondary) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint8_t playerClass;
        bool anyClassItems; // a mode's host switched the class checks off
        bool sets;
    };
    const Case cases[] = {
        {"sword", 2, 1, false, true},
        {"quiver", 3, 1, false, false},
        {"apple", 5, 1, false, false},
        {"warriors' sword, wizard", 6, 1, false, false},
        {"warriors' sword, warrior", 6, 0, false, true},
        {"warriors' sword, wizard, any class", 6, 1, true, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.client.modifiers = &modifiers();
        f.client.anyClassItems = c.anyClassItems;
        f.client.world.players[7].playerClass = c.playerClass;
        f.hold(10, 1, true); // a staff in hand
        f.hold(11, c.type);
        f.report(0x4B, 11);
        if (c.sets) {
            ASSERT_EQ(f.sent.size(), 1u) << c.what;
            EXPECT_EQ(f.sent[0], Fixture::idMessage(0xE0, 11)) << c.what;
            EXPECT_EQ(f.client.world.secondaryWeapon, 11) << c.what;
        } else {
            EXPECT_TRUE(f.sent.empty()) << c.what;
        }
    }
    // Nothing in hand: nothing to keep ready.
    Fixture f;
    f.hold(11, 2);
    f.report(0x4C, 11);
    EXPECT_TRUE(f.sent.empty());
}

TEST(SecondaryWeapon, ABowBringsAQuiver) {
    Fixture f;
    f.hold(30, 3);
    f.hold(20, 3);
    f.hold(12, 4, true);
    f.report(0x60, 12);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], Fixture::idMessage(0x75, 20));
    // Once a quiver is remembered it is the one brought back.
    f.sent.clear();
    f.report(0x60, 30);
    EXPECT_EQ(f.client.quiverToRestore, 30);
    f.report(0x60, 12);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], Fixture::idMessage(0x75, 30));
}

TEST(SecondaryWeapon, ASwapRunsDequipThenEquip) {
    Fixture f;
    EXPECT_FALSE(f.client.swapWeapons());
    EXPECT_TRUE(f.sent.empty());

    f.hold(10, 2, true); // sword in hand
    f.hold(11, 1);       // staff ready
    f.client.world.secondaryWeapon = 11;
    ASSERT_TRUE(f.client.swapWeapons());
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], Fixture::idMessage(0x76, 10));
    EXPECT_EQ(f.client.swapOut, 10);
    // The host reports the dequip: the client equips the staff.
    f.client.world.inventory[10].equipped = false;
    f.report(0x61, 10);
    ASSERT_EQ(f.sent.size(), 2u);
    EXPECT_EQ(f.sent[1], Fixture::idMessage(0x75, 11));
    EXPECT_EQ(f.client.secondaryAfterEquip, 10);
    // The host reports the equip: the sword becomes the secondary weapon.
    f.client.world.inventory[11].equipped = true;
    f.report(0x60, 11);
    EXPECT_EQ(f.client.world.secondaryWeapon, 10);
    EXPECT_EQ(f.sent.back(), Fixture::idMessage(0xE0, 10));
    EXPECT_EQ(f.client.secondaryAfterEquip, 0);
}

TEST(SecondaryWeapon, ARefusedChoiceFallsBack) {
    Fixture f;
    f.hold(10, 2);
    f.hold(11, 1);
    f.client.world.secondaryWeapon = 10;
    f.client.setSecondaryWeapon(11);
    EXPECT_EQ(f.client.previousSecondary, 10);
    f.sent.clear();
    f.client.world.inventory.erase(11);
    f.report(0xE0, 11, 1);
    const auto notes = f.notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "can't use that as a secondary weapon");
    EXPECT_EQ(f.client.world.secondaryWeapon, 10);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], Fixture::idMessage(0xE0, 10));
    // Without a previous one still held, nothing is set again.
    Fixture g;
    g.client.previousSecondary = 44;
    g.report(0xE0, 11, 1);
    EXPECT_EQ(g.client.world.secondaryWeapon, 0);
    EXPECT_EQ(g.client.previousSecondary, 0);
    EXPECT_TRUE(g.sent.empty());
    // Reports about items not held are ignored; short ones too.
    g.report(0x60, 99);
    g.report(0x61, 99);
    const Bytes shortReport{0x4B, 1};
    g.client.onItemReport(shortReport.data(), shortReport.size());
    EXPECT_TRUE(g.sent.empty());
}

TEST(Autopilot, OutcomesOfFollowingAPath) {
    // Ten units away with no navigation map: arrived on the first step.
    {
        Fixture f;
        f.at(100, 100);
        f.client.goTo(110, 100);
        f.client.followPath(1000);
        EXPECT_FALSE(f.client.autopilot);
        EXPECT_EQ(f.client.moving, 0);
        EXPECT_EQ(f.notes(), std::vector<std::string>{"arrived"});
    }
    // Pushed against a wall for 1.6 s: near the target it gives up content,
    // farther it re-plans.
    for (const auto& [gap, text, on] :
         {std::tuple{30, "arrived (as close as it gets)", false}, std::tuple{50, "stuck; re-planned", true}}) {
        Fixture f;
        f.at(100, 100);
        f.client.goTo(100 + gap, 100);
        f.client.followPath(1000);
        EXPECT_EQ(f.client.moving, 1);
        EXPECT_EQ(f.client.moveDirection, 0);
        f.client.followPath(2600);
        EXPECT_EQ(f.notes(), std::vector<std::string>{text}) << gap;
        EXPECT_EQ(f.client.autopilot, on);
    }
    // Exactly 8 units in 1.5 s is no progress; a little more is.
    for (const auto& [dx, dy, progress] : {std::tuple{8, 0, false}, std::tuple{8, 1, true}}) {
        Fixture f;
        f.at(100, 100);
        f.client.goTo(400, 100);
        f.client.followPath(1000);
        f.at(100 + dx, 100 + dy);
        f.client.followPath(2500);
        EXPECT_EQ(f.client.progressTime, progress ? 2500u : 1000u) << dy;
    }
    // Manual movement ends the autopilot at once.
    Fixture f;
    f.at(0, 0);
    f.client.goTo(500, 500);
    f.client.followPath(1000);
    EXPECT_EQ(f.client.moveDirection, 32);
    f.client.setMoveInput(0);
    EXPECT_FALSE(f.client.autopilot);
}

TEST(Autopilot, NoPathIntoAWalledOffCell) {
    Fixture f;
    f.client.navMap.setWall(0, 0, false); // an open grid
    for (int x = 9; x <= 11; ++x)
        for (int y = 9; y <= 11; ++y)
            if (x != 10 || y != 10)
                f.client.navMap.setWall(x, y, true);
    f.at(50, 50);
    f.client.goTo(10 * 23 + 11, 10 * 23 + 11);
    f.client.followPath(1000);
    EXPECT_EQ(f.notes(), std::vector<std::string>{"no path there"});
    EXPECT_FALSE(f.client.autopilot);
    // Round a wall: a path of several waypoints.
    f.client.goTo(13 * 23, 10 * 23 + 11);
    f.client.followPath(1100);
    EXPECT_TRUE(f.client.autopilot);
    EXPECT_GE(f.client.path.size(), 1u);
}

TEST(Autopilot, Hunting) {
    Fixture f;
    f.at(100, 100);
    f.client.world.placeDrawable(50, 9, 140, 100, 1);
    f.client.hunt(50);
    // At exactly 40 units: stop, face it and attack.
    EXPECT_TRUE(f.client.huntStep(1000));
    EXPECT_EQ(f.client.facing, 0);
    EXPECT_EQ(f.client.moving, 0);
    // Farther: walk to it.
    f.at(100, 60);
    EXPECT_FALSE(f.client.huntStep(1033));
    EXPECT_TRUE(f.client.autopilot);
    EXPECT_EQ(f.client.moving, 1);
    EXPECT_EQ(f.client.repathTime, 1533u);
    // The target leaves the replica: lost, and the player stops.
    f.client.world.drawables.erase(50);
    EXPECT_FALSE(f.client.huntStep(1066));
    EXPECT_FALSE(f.client.huntTarget.has_value());
    EXPECT_EQ(f.client.moving, 0);
    EXPECT_EQ(f.notes().back(), "hunt target lost");
}

TEST(Autopilot, TravelLinks) {
    auto object = [](std::uint16_t type, float x, float y, std::uint32_t extent, std::uint32_t link) {
        MapObject o;
        o.type = type;
        o.x = x;
        o.y = y;
        o.extent = extent;
        if (link)
            o.data = {static_cast<std::uint8_t>(link), static_cast<std::uint8_t>(link >> 8),
                      static_cast<std::uint8_t>(link >> 16), static_cast<std::uint8_t>(link >> 24)};
        return o;
    };
    std::vector<MapObject> objects{
        object(7, 100.7f, 200, 1, 3), // transporter to the marker
        object(7, 10, 10, 2, 77),     // transporter to nothing
        object(9, 300, 400.9f, 3, 0), // marker
        object(8, 50, 60, 4, 3),      // elevator to the marker
        object(200, 1, 1, 5, 3),      // a type the database lacks
        object(7, std::nanf(""), 1e30f, 6, 3),
    };
    objects.back().flags = 0; // not enabled
    const auto links = HeadlessClient::travelLinks(objects, things());
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], (qor::bot::NavLink{100, 200, 300, 400, 3.0f, 150, 1}));
    EXPECT_EQ(links[1], (qor::bot::NavLink{50, 60, 300, 400, 20.0f, 450, 0}));
    EXPECT_EQ(links[2], (qor::bot::NavLink{300, 400, 50, 60, 20.0f, 450, 0}));
}

TEST(Autopilot, WallBlocksFollowTheWorld) {
    Fixture f;
    f.client.navMap.setWall(0, 0, false);
    f.client.destructibleWallCells = {{3, 4}, {5, 6}};
    f.client.secretWalls = {{7, 8, false}, {9, 10, true}, {11, 12, true}};
    f.client.world.destroyedWalls = {1, 9};
    f.client.world.openWalls = {0};
    f.client.world.closedWalls = {2};
    f.client.world.wallMagic[{20, 21}] = {};
    f.client.world.wallChanges = 5;
    f.client.updateNavBlocks();
    auto cell = [&](int x, int y) { return f.client.navMap.cells[static_cast<std::size_t>(y * 256 + x)]; };
    EXPECT_EQ(cell(20, 21) & 0x10, 0x10);
    EXPECT_EQ(cell(5, 6) & 0x20, 0x20);
    EXPECT_EQ(cell(3, 4) & 0x20, 0);
    EXPECT_EQ(cell(7, 8) & 0x20, 0x20);
    EXPECT_EQ(cell(9, 10) & 0x20, 0x20);
    EXPECT_EQ(cell(11, 12) & 0x20, 0);
    // Without a change of the world's walls the blocks stay as they are.
    f.client.world.wallMagic.clear();
    f.client.updateNavBlocks();
    EXPECT_EQ(cell(20, 21) & 0x10, 0x10);
    f.client.world.wallChanges = 6;
    f.client.updateNavBlocks();
    EXPECT_EQ(cell(20, 21) & 0x10, 0);
}

} // namespace
} // namespace qor::client
