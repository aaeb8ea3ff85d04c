// Capture the flag and flag ball, and the mode chosen at a map start.

#include "server/host/tests/host_fixture.h"

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/game_rules.h"
#include "server/host/mode_setup.h"
#include "server/host/observers.h"
#include "server/host/respawn.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"

#include "qor/strings/string_table.h"
#include "qor/tables/modifier_db.h"

namespace qor::server::test {
namespace {

qor::things::ThingDb modeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Flag", "FLAG", {"EXTENT = CIRCLE 8", "UPDATE = FlagUpdate", "COLLIDE = FlagCollide"});
    b.addType("GameBall", {"EXTENT = CIRCLE 8", "UPDATE = BallUpdate", "COLLIDE = BallCollide"});
    b.addType("GameBallStart", {"FLAGS = NO_COLLIDE"});
    b.addType("Crown", {"EXTENT = CIRCLE 6", "UPDATE = CrownUpdate", "COLLIDE = CrownCollide", "DROP = CrownDrop",
                        "PICKUP = CrownPickup"});
    b.addFloor("Plain");
    return b.parsed();
}

constexpr const char* kBallNumbers = "\nFlagballPossDuration = 300\nFlagballResetVel = 1\n";

class ModesTest : public HostTest {
protected:
    ModesTest() {
        things = modeThings();
        gameData = qor::things::GameData{std::string(kHostGameData) + kBallNumbers};
    }
    World& w() { return host->world(); }
    Fight ctx() { return host->simulation().fight(w().frame); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    // Two players on teams 1 and 2, in capture the flag.
    void twoTeams(std::uint32_t mode = world_flag::CaptureTheFlag) {
        start();
        for (const char16_t* name : {u"Alice", u"Bob"})
            arrive(join(name));
        alice = &unitOf(*clients[0]);
        bob = &unitOf(*clients[1]);
        Fight f = ctx();
        for (std::uint8_t id : {1, 2})
            addTeam(w(), id);
        w().teamRules |= 0x4;
        joinTeam(w(), 1, *alice, false, false, f.rng, f.frame);
        joinTeam(w(), 2, *bob, false, false, f.rng, f.frame);
        w().flags = (w().flags & ~world_flag::ModeMask) | mode;
    }
    ServerObject& flagOf(std::uint8_t team, float x, float y) {
        ServerObject* o = w().spawnObject(things, "Flag", w().frame, x, y);
        EXPECT_NE(o, nullptr);
        o->team = team;
        o->flagData->homeX = x;
        o->flagData->homeY = y;
        return *o;
    }
    std::vector<Bytes> queued(std::uint8_t code, std::uint8_t sub = 0) {
        std::vector<Bytes> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == code && (sub == 0 || (m.bytes.size() > 1 && m.bytes[1] == sub)))
                out.push_back(m.bytes);
        return out;
    }
    bool carries(const ServerObject& unit, const ServerObject& item) {
        return std::find(unit.inventory.begin(), unit.inventory.end(), item.id) != unit.inventory.end();
    }
    ServerObject* alice = nullptr;
    ServerObject* bob = nullptr;
};

// Turning team play on names each flag's team after the flag's colour: a
// flag of no team material (none at all, or another material) is of colour
// 0, and its team takes that colour's name, "None", as the team colour
// table gives it.
TEST_F(ModesTest, TeamPlayNamesEachFlagsTeamAfterItsColourNoneForAFlagWithout) {
    const qor::things::ModifierDb materials{"MATERIAL\nMaterialGold\nEND\nMaterialTeamRed\nEND\nEND\n"};
    ASSERT_NE(materials.find("MaterialTeamRed"), nullptr);
    struct Row {
        const char* what;
        const char* material; // none: the flag has no material
        const char* name;
        std::uint8_t colour;
    };
    const Row rows[] = {
        {"red", "MaterialTeamRed", "Red", 1},
        {"no material", nullptr, "None", 0},
        {"not a team material", "MaterialGold", "None", 0},
    };
    qor::strings::StringTable strings;
    for (const auto& [key, text] :
         {std::pair{"modifier.db:MaterialTeamRedDesc", u"Red"}, std::pair{"advserv.wnd:None", u"None"}}) {
        qor::strings::StringTable::Label label;
        label.name = key;
        label.strings.push_back({text, ""});
        strings.index.emplace(label.name, static_cast<std::uint32_t>(strings.labels.size()));
        strings.labels.push_back(std::move(label));
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clients.clear();
        GameHost::Options o = baseOptions();
        o.modifiers = &materials;
        o.strings = &strings;
        start(o);
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::CaptureTheFlag;
        // The first team made is 1; the flag on it has the row's material,
        // the other one is red.
        ServerObject& flag = flagOf(1, 100, 100);
        flag.modifiers[1] = r.material ? materials.find(r.material)->id : std::uint8_t{255};
        ServerObject& other = flagOf(2, 300, 100);
        other.modifiers[1] = materials.find("MaterialTeamRed")->id;
        w().clientMessages.clear();
        host->setTeamPlay(true);

        const TeamsView v = host->teamsView();
        ASSERT_EQ(v.teams.size(), 2u);
        EXPECT_EQ(v.teams[0].id, 1);
        EXPECT_EQ(v.teams[0].colour, r.colour);
        EXPECT_EQ(v.teams[0].name, r.name);
        EXPECT_EQ(v.teams[1].name, "Red");
        const Team* team = findTeam(w(), 1);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(team->flagId, flag.id);
        EXPECT_EQ(team->defaultName, 1);
        // Every client hears each team with its name.
        std::size_t named = 0;
        for (const Bytes& m : queued(0xC4))
            named += m.size() > 1 && m[1] == 0 ? 1 : 0;
        EXPECT_EQ(named, 2u);
    }
}

TEST_F(ModesTest, ACaptureOnlyWithTheOwnFlagHomeAndOnlyTheFirstAtTheLimit) {
    for (const std::uint16_t limit : {0, 1}) {
        SCOPED_TRACE(limit);
        twoTeams();
        Fight f = ctx();
        addTeam(w(), 3);
        ServerObject& red = flagOf(1, 500, 500);
        ServerObject& blue = flagOf(2, 900, 500);
        ServerObject& green = flagOf(3, 700, 800);
        // A third team with a member, so its flag may be taken.
        arrive(join(u"Carol"));
        ServerObject& carol = unitOf(*clients.back());
        joinTeam(w(), 3, carol, false, false, f.rng, f.frame);
        w().scoreLimits[2] = limit;
        flagCollide(f, red, bob);
        EXPECT_TRUE(carries(*bob, red));
        EXPECT_EQ(w().modeState.flags[1].state, 1);
        EXPECT_EQ(w().modeState.flags[1].holder, bob->networkNumber());
        // A second flag taken by touch drops the first; one handed over is kept.
        flagCollide(f, green, bob);
        EXPECT_TRUE(carries(*bob, green));
        EXPECT_FALSE(carries(*bob, red));
        Items::of(f).addToInventory(*bob, red, false);
        ASSERT_TRUE(carries(*bob, red));
        // Bob's own flag away from home: his touch only returns it.
        w().moveObject(blue, nullptr, 950, 500);
        blue.x = 950;
        flagCollide(f, blue, bob);
        EXPECT_EQ(blue.x, 900);
        EXPECT_EQ(queued(0xA9, 4).size(), 1u);
        EXPECT_TRUE(carries(*bob, red));
        w().clientMessages.clear();
        flagCollide(f, blue, bob);
        const std::size_t captured = limit ? 1 : 2;
        EXPECT_EQ(queued(0xA9, 5).size(), captured);
        EXPECT_EQ(static_cast<std::int32_t>(bob->playerData->scores[0]), static_cast<std::int32_t>(captured));
        EXPECT_EQ(findTeam(w(), 2)->score, static_cast<std::int32_t>(captured));
        EXPECT_EQ(queued(0x57).size(), limit ? 1u : 0u);
        EXPECT_FALSE(carries(*bob, red));
        EXPECT_EQ(red.x, 500);
        EXPECT_EQ(w().modeState.flags[1].state, 0);
        clients.clear();
        host.reset();
    }
}

TEST_F(ModesTest, ADroppedFlagGoesHomeByATeamMateAtOnceOrByItselfAfterNineHundredFrames) {
    twoTeams();
    Fight f = ctx();
    ServerObject& red = flagOf(1, 500, 500);
    const std::uint32_t t0 = f.frame;
    red.x = 506;
    w().moveObject(red, nullptr, 506, 500);
    flagDropped(f, *bob, red);
    EXPECT_EQ(w().modeState.flags[1].state, 2);
    flagCollide(f, red, alice); // 6 units from home: home at once
    EXPECT_EQ(red.x, 500);
    EXPECT_EQ(red.flagData->dropped, 0u);

    red.x = 600;
    w().moveObject(red, nullptr, 600, 500);
    flagDropped(f, *bob, red);
    w().clientMessages.clear();
    f.frame = t0 + 900;
    flagUpdate(f, red);
    EXPECT_EQ(red.x, 600);
    f.frame = t0 + 901;
    flagUpdate(f, red);
    EXPECT_EQ(red.x, 500);
    EXPECT_EQ(queued(0xA9, 8), (std::vector<Bytes>{{0xA9, 8, 0, 0, 0, 0}}));
    EXPECT_EQ(flagStatusMessage(w(), 1), (Bytes{0xD8, 0, 1, 0, 0, 0}));
}

TEST_F(ModesTest, AFlagOfATeamWithoutMembersCannotBeTaken) {
    twoTeams();
    Fight f = ctx();
    addTeam(w(), 3);
    ServerObject& lonely = flagOf(3, 500, 500);
    ServerObject& orphan = flagOf(9, 600, 500); // no such team
    for (ServerObject* flag : {&lonely, &orphan}) {
        w().clientMessages.clear();
        flagCollide(f, *flag, bob);
        EXPECT_FALSE(carries(*bob, *flag));
        EXPECT_EQ(queued(0xA9, 15).size(), 1u);
    }
}

TEST_F(ModesTest, TheBallIsKeptAtTwentyNineDamageAndKnockedLooseAtThirty) {
    twoTeams(world_flag::Flagball);
    Fight f = ctx();
    ASSERT_NE(w().spawnObject(things, "GameBallStart", f.frame, 700, 700), nullptr);
    ASSERT_TRUE(resetBall(f, nullptr));
    ServerObject* ball = nullptr;
    for (auto& [id, o] : w().objects)
        if (o.listedKindData)
            ball = &o;
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ballRecord(*ball).possessionDuration, 300u);
    ballCollide(f, *ball, bob);
    EXPECT_EQ(ballOf(w(), *bob), ball);
    EXPECT_EQ(ball->team, 2);
    EXPECT_EQ(w().modeState.ball.state, 4); // team 2's colour is 2
    knockBallLoose(f, alice, *bob, 29);
    EXPECT_EQ(ballOf(w(), *bob), ball);
    knockBallLoose(f, alice, *bob, 30);
    EXPECT_EQ(ballOf(w(), *bob), nullptr);
    EXPECT_EQ(w().modeState.ball.state, 1); // clients are told it is loose
    EXPECT_EQ(ball->team, 1);
    EXPECT_EQ(ballRecord(*ball).holder, bob->id);
}

// The ball a unit holds, as a walk over every object finds it: the first
// with a ball record, owned by the unit and not destroyed.
ServerObject* walkedBallOf(World& w, std::uint32_t unit) {
    for (auto& [id, o] : w.objects)
        if (o.listedKindData && o.ownerId == unit && !o.destroyed())
            return &o;
    return nullptr;
}

// The holder lookup agrees with the walk at every change of hands: picked
// up, thrown, picked up again, knocked loose, a second ball given over,
// taken back, the holder gone, a ball gone.
TEST_F(ModesTest, TheBallHolderLookupFollowsEveryChangeOfHands) {
    twoTeams(world_flag::Flagball);
    Fight f = ctx();
    ASSERT_NE(w().spawnObject(things, "GameBallStart", f.frame, 700, 700), nullptr);
    ASSERT_TRUE(resetBall(f, nullptr));
    ServerObject* ball = walkedBallOf(w(), 0);
    ASSERT_NE(ball, nullptr);
    const std::uint32_t aliceId = alice->id, bobId = bob->id;
    auto agree = [&](const char* when) {
        for (std::uint32_t unit : {aliceId, bobId, 0u})
            EXPECT_EQ(w().ballHeldBy(unit), walkedBallOf(w(), unit)) << when << ", unit " << unit;
    };
    agree("on the ground");
    ballCollide(f, *ball, bob);
    EXPECT_EQ(ballOf(w(), *bob), ball);
    agree("picked up");
    EXPECT_TRUE(throwBall(f, *bob));
    EXPECT_EQ(ballOf(w(), *bob), nullptr);
    EXPECT_FALSE(throwBall(f, *bob)) << "nothing left to throw";
    agree("thrown");
    f.frame += 100;
    ballCollide(f, *ball, alice);
    EXPECT_EQ(ballOf(w(), *alice), ball);
    agree("picked up by the other side");
    knockBallLoose(f, bob, *alice, 30);
    EXPECT_EQ(ballOf(w(), *alice), nullptr);
    agree("knocked loose");
    // A second ball, made after the lookup was last asked, given to Bob
    // straight: the lookup reads owners as they are.
    ServerObject* second = w().spawnObject(things, "GameBall", f.frame, 900, 900);
    ASSERT_NE(second, nullptr);
    w().changeOwner(bob, *second);
    EXPECT_EQ(ballOf(w(), *bob), second);
    agree("a second ball given");
    second->ownerId = aliceId;
    agree("an owner written straight");
    w().clearOwner(*second);
    agree("taken back");
    w().changeOwner(alice, *ball);
    w().deleteObject(*second);
    w().removeDeletedObjects(nullptr);
    w().removeDeletedObjects(nullptr);
    agree("a ball gone");
    w().deleteObject(*alice);
    w().removeDeletedObjects(nullptr);
    EXPECT_EQ(w().ballHeldBy(aliceId), nullptr) << "a holder gone holds nothing";
    agree("the holder gone");
}

TEST_F(ModesTest, TheLastHolderIsRefusedAndTheTextRepeatsOnlyAfterFortyFiveFrames) {
    twoTeams(world_flag::Flagball);
    Fight f = ctx();
    ASSERT_NE(w().spawnObject(things, "GameBallStart", f.frame, 700, 700), nullptr);
    ASSERT_TRUE(resetBall(f, nullptr));
    ServerObject* ball = nullptr;
    for (auto& [id, o] : w().objects)
        if (o.listedKindData)
            ball = &o;
    // Bob's team has two members; he held the ball last.
    switchTeam(w(), *alice, w().teams[1], false, f.rng, f.frame);
    BallRecord r = ballRecord(*ball);
    r.holder = bob->id;
    storeBallRecord(*ball, r);
    const std::uint32_t t0 = f.frame + 100;
    std::size_t texts = 0;
    for (std::uint32_t frame : {t0, t0 + 45, t0 + 46}) {
        f.frame = frame;
        w().clientMessages.clear();
        ballCollide(f, *ball, bob);
        texts += queued(0xA9, 15).size();
        if (frame == t0 + 45) {
            EXPECT_EQ(texts, 1u);
        }
    }
    EXPECT_EQ(texts, 2u);
    EXPECT_EQ(ballOf(w(), *bob), nullptr);
}

TEST_F(ModesTest, ModeChoiceAtTheMapStart) {
    twoTeams(world_flag::Deathmatch);
    Fight f = ctx();
    // Capture the flag offered and asked for, but without a flag: unchanged.
    setUpMode(f, 0x8, world_flag::CaptureTheFlag);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::Deathmatch);

    // An arena asked for flag ball it does not offer: deathmatch, no crowns.
    ServerObject* crown = w().spawnObject(things, "Crown", f.frame, 300, 300);
    w().modeState.recording = 1;
    addRespawnEntry(w(), *crown);
    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Elimination;
    setUpMode(f, 0x4, world_flag::Flagball);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::Deathmatch);
    EXPECT_TRUE(crown->deleted);
    EXPECT_TRUE(w().modeState.respawn.empty());
    EXPECT_EQ(w().modeState.effectiveRequest & world_flag::ModeMask, world_flag::Deathmatch);

    // King of the Realm asked for with capture the flag: capture the flag.
    flagOf(1, 500, 500);
    setUpMode(f, 0x18, world_flag::KingOfTheRealm | world_flag::CaptureTheFlag);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::CaptureTheFlag);
    EXPECT_EQ(w().modeState.flagCount, 1u);
}

TEST_F(ModesTest, KingOfTheRealmKeepsTheCrownsTheTeamSettingAllows) {
    twoTeams(world_flag::Deathmatch);
    Fight f = ctx();
    ServerObject* teamCrown = w().spawnObject(things, "Crown", f.frame, 300, 300);
    teamCrown->team = 1;
    ServerObject* freeCrown = w().spawnObject(things, "Crown", f.frame, 400, 300);
    ServerObject& flag = flagOf(2, 500, 500);
    w().teamRules &= ~0x4u;
    setUpMode(f, 0x10, world_flag::KingOfTheRealm);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::KingOfTheRealm);
    EXPECT_TRUE(teamCrown->deleted);
    EXPECT_FALSE(freeCrown->deleted);
    EXPECT_TRUE(flag.deleted);
}

TEST_F(ModesTest, ATeamKingsCrownGoesToTheMemberWhoNeverWoreItNextFrame) {
    twoTeams(world_flag::KingOfTheRealm);
    Fight f = ctx();
    ServerObject* crown = w().spawnObject(things, "Crown", f.frame, alice->x + 20, alice->y);
    crown->team = 1;
    // Bob joins Alice's team; she wears the crown first.
    Fight g = ctx();
    switchTeam(w(), *bob, w().teams[0], false, g.rng, g.frame);
    w().teams[0].crownId = crown->id;
    f.frame += 5;
    ASSERT_TRUE(giveCrown(f, *alice, *crown));
    f.frame += 5;
    ASSERT_TRUE(dropCrown(f, *alice, *crown, alice->x, alice->y));
    EXPECT_EQ(crown->crownData->value, bob->id);
    crownUpdate(f, *crown);
    EXPECT_EQ(crown->holderId, bob->id);
}

TEST_F(ModesTest, ASoloMapPlaysAsOneCoOperativeTeam) {
    twoTeams(world_flag::Deathmatch);
    removeAllTeams(w(), false);
    w().teamRules |= 0x1;
    Fight f = ctx();
    setUpMode(f, 0x1, world_flag::Deathmatch);
    EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::CoopTeams);
    EXPECT_TRUE(w().flags & world_flag::Solo);
    ASSERT_NE(findTeam(w(), 1), nullptr);
    EXPECT_EQ(teamCount(w()), 1u);
    EXPECT_FALSE(w().teamRules & 0x1);
}

TEST_F(ModesTest, AnObserverLetsGoOfTheBallAndDropsItsFlagsAndCrownWhereItStands) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        bool lets;
    };
    for (const Case& c :
         {Case{"capture the flag", world_flag::CaptureTheFlag, true}, Case{"flag ball", world_flag::Flagball, true},
          Case{"King of the Realm", world_flag::KingOfTheRealm, true},
          Case{"deathmatch keeps them", world_flag::Deathmatch, false}}) {
        SCOPED_TRACE(c.what);
        twoTeams(c.mode);
        Fight f = ctx();
        ASSERT_NE(w().spawnObject(things, "GameBallStart", f.frame, 700, 700), nullptr);
        ASSERT_TRUE(resetBall(f, nullptr));
        ServerObject* ball = nullptr;
        for (auto& [id, o] : w().objects)
            if (o.listedKindData)
                ball = &o;
        ASSERT_NE(ball, nullptr);
        ServerObject& red = flagOf(1, 500, 500);
        ServerObject* crown = w().spawnObject(things, "Crown", f.frame, bob->x + 20, bob->y);
        ASSERT_NE(crown, nullptr);
        // Bob holds all three at once: each mode's rules put them in his hands.
        ballCollide(f, *ball, bob);
        Items::of(f).addToInventory(*bob, red, false);
        ASSERT_TRUE(giveCrown(f, *bob, *crown));
        ASSERT_EQ(ballOf(w(), *bob), ball);
        ASSERT_TRUE(carries(*bob, red) && carries(*bob, *crown));
        w().teleportObject(*bob, f.frame, 900, 900);
        w().clientMessages.clear();

        ASSERT_TRUE(makeObserver(f, *bob, 0, true));
        EXPECT_EQ(ballOf(w(), *bob) == nullptr, c.lets);
        EXPECT_EQ(carries(*bob, red), !c.lets);
        EXPECT_EQ(carries(*bob, *crown), !c.lets);
        if (c.lets) {
            EXPECT_FALSE(ball->flags & object_flag::NO_COLLIDE);
            EXPECT_EQ(queued(0xD9), (std::vector<Bytes>{{0xD9, 1, 0, 0}})); // loose
            EXPECT_EQ(red.x, 900);
            EXPECT_EQ(red.y, 900);
            EXPECT_EQ(w().modeState.flags[1].state, 2); // dropped
            EXPECT_EQ(queued(0xA9, 7).size(), 1u);
            EXPECT_EQ(crown->ownerId, 0u);
            EXPECT_FALSE(bob->enchantments & (1u << enchant::CROWN));
            EXPECT_EQ(queued(0xA9, 11).size(), 1u);
        } else {
            EXPECT_TRUE(queued(0xD9).empty());
            EXPECT_TRUE(queued(0xA9, 11).empty());
        }
        clients.clear();
        host.reset();
    }
}

TEST_F(ModesTest, BackIntoPlayAKingOfTheRealmTeamPlayerTakesItsTeamsFreeCrown) {
    twoTeams(world_flag::KingOfTheRealm);
    ServerObject* crown = w().spawnObject(things, "Crown", w().frame, 300, 300);
    crown->team = 1;
    crown->linkId = crown->id; // as the map's own objects are numbered
    w().teams[0].crownId = crown->id;
    turn();
    Fight f = ctx();
    ASSERT_TRUE(makeObserver(f, *alice, 0, true));
    // Without team play the team's crown is nobody's to hand out.
    w().teamRules &= ~0x4u;
    backIntoPlay(f, *alice);
    EXPECT_EQ(crown->holderId, 0u);
    w().teamRules |= 0x4;
    ASSERT_TRUE(makeObserver(f, *alice, 0, true));
    backIntoPlay(f, *alice);
    EXPECT_EQ(crown->holderId, alice->id);
    EXPECT_TRUE(alice->enchantments & (1u << enchant::CROWN));
    // A crown someone holds stays with its king.
    ASSERT_TRUE(makeObserver(f, *bob, 0, true));
    switchTeam(w(), *bob, w().teams[0], false, f.rng, f.frame);
    backIntoPlay(f, *bob);
    EXPECT_EQ(crown->holderId, alice->id);
}

} // namespace
} // namespace qor::server::test
