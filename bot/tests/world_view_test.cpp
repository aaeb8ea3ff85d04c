// The world view rebuilt from a protocol client whose replica holds what the
// host reported.

#include "bot/world_view.h"
#include "bot/bot.h"
#include "client/headless_client.h"
#include "qor/net/message_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace qor::bot {
namespace {

struct Fixture {
    qor::things::ThingDb things;
    ItemKinds kinds;
    std::unique_ptr<qor::client::HeadlessClient> client;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER");                                 // 1
        b.addTypeOfClass("Ghoul", "MONSTER");                                    // 2
        b.addTypeOfClass("Flag", "FLAG");                                        // 3
        b.addTypeOfClass("Arrow", "MISSILE");                                    // 4
        b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = HEALTH_POTION"});     // 5
        b.addTypeOfClass("Lift", "ELEVATOR");                                    // 6
        b.addTypeOfClass("Obelisk", "IMMOBILE", {"SUBCLASS = VISIBLE_OBELISK"}); // 7
        b.addSpell(14, 30).flags = 1u << 25;                                     // a wizard's spell
        b.addSpell(27, 20).flags = 1u << 26;                                     // a conjurer's
        b.addSpell(75, 99).flags = 1u << 26;                                     // a summon: the table's cost
        things = b.parsed();
        makeItemKinds(kinds, things, nullptr, nullptr);
        kinds.teamColour[37] = 2;
        qor::client::PlayerProfile profile;
        profile.name = "[BOT] Perrin";
        client = std::make_unique<qor::client::HeadlessClient>(profile, &things, "", "");
        client->state = qor::client::ClientState::InGame;
        client->world.localId = 1;
        client->world.currentFrame = 500;
        client->world.players[1].id = 1;
    }
    qor::client::Drawable& place(std::uint16_t id, std::uint16_t type, int x, int y) {
        qor::client::Drawable& d = client->world.drawables[id];
        d.id = id;
        d.type = type;
        d.x = d.prevX = x;
        d.y = d.prevY = y;
        return d;
    }
    WorldView view() {
        WorldView v;
        ClassSpellCache cache;
        v.refresh(*client, kinds, cache);
        return v;
    }
};

TEST(WorldView, OwnPositionFromTheObjectOrTheStream) {
    Fixture f;
    f.client->localX = 300;
    f.client->localY = 310;
    f.client->localPositionKnown = true;
    WorldView v = f.view();
    EXPECT_TRUE(v.playing);
    EXPECT_TRUE(v.hasPosition);
    EXPECT_EQ(v.position[0], 300);
    EXPECT_EQ(v.selfAction, 0);
    EXPECT_EQ(v.navMap, &f.client->navMap);
    f.place(1, 1, 400, 410).animState = 2;
    v = f.view();
    EXPECT_EQ(v.position[0], 400);
    EXPECT_TRUE(v.dead); // alive by the record, dead by the action
}

TEST(WorldView, UnitsHiddenDeadAndFiltered) {
    Fixture f;
    auto& world = f.client->world;
    world.players[2].id = 2;
    world.players[2].name = "Ann";
    f.place(2, 1, 100, 100).animState = 1;
    world.players[3].id = 3;
    world.players[3].name = "Bob";
    auto& bob = f.place(3, 1, 200, 200);
    bob.enchantments = kEnchantInvisible;
    bob.prevX = 197;
    world.players[4].id = 4;
    world.players[4].name = "Cid";
    auto& cid = f.place(4, 1, 300, 300);
    cid.enchantments = kEnchantInvisible;
    cid.prevY = 296;
    world.players[5].id = 5;
    world.players[5].name = "Dee";        // not in sight
    f.place(10, 2, 50, 50).animState = 9; // a dead creature
    f.place(11, 2, 60, 60).animState = 1; // alive: 1 is not dead for creatures
    f.place(12, 2, 70, 70);
    world.friends.insert(12);
    f.place(13, 2, 80, 80);
    world.creatures[0] = {.id = 13, .size = 2, .used = true};
    world.creatures[1] = {.id = 0, .size = 2, .used = true};
    world.creatures[2] = {.id = 0, .size = 1, .used = true};
    world.creatures[3] = {.id = 0, .size = 4, .used = false};
    f.place(14, 2, 90, 90).enabled = false;
    WorldView v = f.view();
    ASSERT_EQ(v.players.size(), 4u);
    EXPECT_TRUE(v.players[0].dead);
    EXPECT_TRUE(v.players[1].hidden);
    EXPECT_FALSE(v.players[2].hidden);
    EXPECT_FALSE(v.players[3].hasPosition);
    ASSERT_EQ(v.creatures.size(), 2u);
    EXPECT_TRUE(v.creatures[0].dead);
    EXPECT_FALSE(v.creatures[1].dead);
    EXPECT_EQ(v.freeSummonSlots, 0);
    // Infravision sees the invisible.
    f.place(1, 1, 0, 0).enchantments = kEnchantInfravision;
    EXPECT_FALSE(f.view().players[1].hidden);
}

TEST(WorldView, FlagsItemsAndMissiles) {
    Fixture f;
    auto& world = f.client->world;
    world.teams[7].id = 7;
    world.teams[7].colour = 1;
    world.teams[8].id = 8;
    world.teams[8].colour = 2;
    world.teams[9].id = 9;
    world.teams[9].colour = 2;
    auto& flag = f.place(20, 3, 10, 10);
    flag.modifier = 37;
    flag.modifierKnown = true;
    f.place(21, 3, 20, 20);
    f.place(22, 3, 30, 30);
    world.teams[7].members.insert(22);
    f.place(23, 3, 40, 40).enabled = false;
    f.place(30, 4, 50, 50).enabled = false;
    f.place(31, 5, 60, 60);
    f.place(32, 5, 70, 70);
    world.inventory[32] = {.id = 32, .type = 5};
    WorldView v = f.view();
    ASSERT_EQ(v.flags.size(), 3u);
    EXPECT_EQ(v.flags[0].team, 8); // by material: the first team of colour 2
    EXPECT_EQ(v.flags[1].team, 0);
    EXPECT_EQ(v.flags[2].team, 7);
    ASSERT_EQ(v.missiles.size(), 1u);
    ASSERT_EQ(v.groundItems.size(), 1u);
    EXPECT_EQ(v.groundItems[0].id, 31);
    ASSERT_EQ(v.inventory.size(), 1u);
    EXPECT_EQ(v.inventory[0].kind, kindHealthPotion);
}

TEST(WorldView, StaminaPrediction) {
    struct Case {
        std::uint8_t value;
        std::uint32_t at;
        int stamina;
    };
    for (Case c : {Case{90, 495, 100}, Case{40, 490, 70}, Case{40, 510, 40}}) {
        Fixture f;
        f.client->world.stamina = c.value;
        f.client->world.staminaFrame = c.at;
        f.client->world.staminaKnown = true;
        EXPECT_EQ(f.view().stamina, c.stamina) << int(c.value);
    }
    Fixture none;
    EXPECT_EQ(none.view().stamina, 100);
}

TEST(WorldView, SpellsByBookOrByClass) {
    Fixture f;
    f.client->world.players[1].playerClass = 2;
    WorldView v = f.view();
    ASSERT_EQ(v.spells.size(), 2u);
    EXPECT_EQ(v.spells[0], (KnownSpell{27, 3, 20, 0}));
    EXPECT_EQ(v.spells[1].spell, 75);
    EXPECT_EQ(v.spells[1].manaCost, 15);
    f.client->world.gameFlags = 0x1000;
    f.client->world.spellLevels = {{14, 2}, {27, 0}, {99, 1}};
    v = f.view();
    ASSERT_EQ(v.spells.size(), 1u);
    EXPECT_EQ(v.spells[0], (KnownSpell{14, 2, 30, 0}));
    f.client->world.players[1].playerClass = 0;
    f.client->world.gameFlags = 0;
    EXPECT_TRUE(f.view().spells.empty());
}

TEST(Bot, ThinksOncePerInputFrameWithMapListsAndLifts) {
    struct CountingBrain : Brain {
        int thoughts = 0;
        std::size_t lifts = 0, mapItems = 0;
        bool atRest = false;
        void think(const WorldView& v, BotBody&) override {
            ++thoughts;
            lifts = v.lifts.size();
            mapItems = v.mapItems ? v.mapItems->size() : 0;
            atRest = !v.lifts.empty() && v.lifts[0].atRest;
        }
    };
    Fixture f;
    std::unique_ptr<Brain> brain = std::make_unique<CountingBrain>();
    auto* counting = static_cast<CountingBrain*>(brain.get());
    Bot bot({}, &f.things, &f.kinds, "", "", brain);
    EXPECT_EQ(brain, nullptr);
    bot.client.mapObjects = {{.type = 6, .x = 100, .y = 100, .extent = 0x8005, .data = {}},
                             {.type = 5, .x = 200, .y = 200, .extent = 6, .data = {}}};
    bot.client.mapsLoaded = 1;
    bot.client.world.tagged[5].frame = 5;
    bot.client.world.tagged[5].frameKnown = true;
    bot.step(1000);
    bot.step(1001);
    EXPECT_EQ(counting->thoughts, 1);
    EXPECT_EQ(counting->lifts, 1u);
    EXPECT_EQ(counting->mapItems, 1u);
    EXPECT_TRUE(counting->atRest);
    bot.client.world.tagged[5].frame = 6;
    ++bot.client.inputRecord.ticks;
    bot.step(1002);
    EXPECT_EQ(counting->thoughts, 2);
    EXPECT_FALSE(counting->atRest);
}

} // namespace
} // namespace qor::bot

namespace qor::bot {
namespace {

// The view of a client that took the host's own messages.
TEST(WorldView, FromMessagesTheHostSends) {
    Fixture f;
    auto& world = f.client->world;
    world.players[2].id = 2;
    world.players[2].name = "Ann";
    auto message = [](std::initializer_list<std::uint8_t> bytes, std::size_t size) {
        std::vector<std::uint8_t> m(bytes);
        m.resize(std::max(size, m.size()), 0);
        return m;
    };
    auto apply = [&](const std::vector<std::uint8_t>& m, std::uint32_t frame) {
        world.apply(m.data(), m.size(), frame);
    };
    const auto stamina = message({0x47, 40}, qor::net::messageInfo(0x47).sizeToClient);
    apply(stamina, 490);
    const auto died = message({0xE8, 2, 0}, qor::net::messageInfo(0xE8).sizeToClient);
    apply(died, 495);
    world.currentFrame = 500;
    WorldView v = f.view();
    EXPECT_EQ(v.stamina, 70);
    ASSERT_EQ(v.players.size(), 1u);
    EXPECT_TRUE(v.players[0].dead);
    const auto respawned = message({0xE9, 2, 0}, qor::net::messageInfo(0xE9).sizeToClient);
    apply(respawned, 505);
    EXPECT_FALSE(f.view().players[0].dead);
}

// What a bot's brain was last shown.
struct ViewingBrain : Brain {
    std::vector<ObeliskSpot> obelisks;
    std::vector<KnownSpell> spells;
    void think(const WorldView& v, BotBody&) override {
        obelisks = v.obelisks;
        spells = v.spells;
    }
};

// The map's obelisks carry the charge the host last reported for each, in
// the bots' 0 to 50; one it never reported stays unknown.
TEST(Bot, ObelisksCarryTheChargeTheHostReported) {
    Fixture f;
    std::unique_ptr<Brain> brain = std::make_unique<ViewingBrain>();
    auto* viewing = static_cast<ViewingBrain*>(brain.get());
    Bot bot({}, &f.things, &f.kinds, "", "", brain);
    const std::uint8_t charges[] = {50, 25, 1, 0};
    for (std::uint16_t i = 0; i < 5; ++i)
        bot.client.mapObjects.push_back(
            {.type = 7, .x = 100.0f * i, .y = 100, .extent = static_cast<std::uint16_t>(0x8010 + i), .data = {}});
    bot.client.mapsLoaded = 1;
    for (std::uint8_t i = 0; i < 4; ++i) {
        const std::uint8_t m[] = {0xB3, static_cast<std::uint8_t>(0x10 + i), 0x80, charges[i]};
        bot.client.world.apply(m, sizeof m, 500);
    }
    bot.step(1000);
    ASSERT_EQ(viewing->obelisks.size(), 5u);
    const std::uint8_t shown[] = {50, 25, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(viewing->obelisks[i].chargeKnown) << i;
        EXPECT_EQ(viewing->obelisks[i].charge, shown[i]) << i;
    }
    EXPECT_FALSE(viewing->obelisks[4].chargeKnown);
    EXPECT_EQ(obeliskChargeOf(80), 50);
    EXPECT_EQ(obeliskChargeOf(1), 1);
    EXPECT_EQ(obeliskChargeOf(400), 50);
}

// The spells a bot tries are those the host allows in its second settings
// message; a changed mask changes them on the next think.
TEST(Bot, SpellsFollowTheHostsAllowedMask) {
    Fixture f;
    std::unique_ptr<Brain> brain = std::make_unique<ViewingBrain>();
    auto* viewing = static_cast<ViewingBrain*>(brain.get());
    Bot bot({}, &f.things, &f.kinds, "", "", brain);
    bot.client.state = qor::client::ClientState::InGame;
    bot.client.world.localId = 1;
    bot.client.world.players[1].id = 1;
    bot.client.world.players[1].playerClass = 2;
    const auto settings = [&](std::initializer_list<std::uint32_t> allowed) {
        std::vector<std::uint8_t> m(qor::net::messageInfo(0xB0).sizeToClient, 0);
        m[0] = 0xB0;
        for (const std::uint32_t spell : allowed)
            m[17 + spell / 8] |= static_cast<std::uint8_t>(1u << (spell % 8));
        bot.client.world.apply(m.data(), m.size(), 500);
    };
    const auto spellsShown = [&] {
        ++bot.client.inputRecord.ticks;
        bot.step(1000);
        std::vector<std::int32_t> ids;
        for (const KnownSpell& s : viewing->spells)
            ids.push_back(s.spell);
        return ids;
    };
    EXPECT_EQ(spellsShown(), (std::vector<std::int32_t>{27, 75})); // nothing heard: every spell
    settings({27});
    EXPECT_EQ(bot.client.world.allowedSpells[3], 0x08);
    EXPECT_EQ(spellsShown(), (std::vector<std::int32_t>{27}));
    settings({14, 75});
    EXPECT_EQ(spellsShown(), (std::vector<std::int32_t>{75}));
}

} // namespace
} // namespace qor::bot
