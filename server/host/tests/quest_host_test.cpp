// The quest played on a real game host over fixture maps: two clients, the
// world's own exit contacts, and the host's change of stage.

#include "server/host/tests/quest_fixture.h"

#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_stages.h"
#include "server/items/locks.h"
#include "server/items/trades.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"

#include <algorithm>
#include <cmath>

namespace qor::server::test {
namespace {

class QuestHostTest : public QuestTest {
protected:
    // A quest map with its exit away from the players' starts.
    qor::testdata::MapBuilder questMap(const std::string& title) {
        qor::testdata::MapBuilder m = hostMap();
        auto& exit = m.addObject("QuestExit", 3, 900, 900);
        exit.version = 60;
        qor::map::xfer::Exit e; // a quest exit names no map: the quest picks the next
        e.pointX = 100;
        e.pointY = 100;
        exit.data = qor::testdata::MapBuilder::kindData(e, exit.version, 0x20, 0, exit);
        qor::map::MapInfo info;
        info.gameTypes = 0x2;
        info.questTitle = title;
        m.info = info;
        return m;
    }
    void startQuestHost(bool screens = false, std::uint8_t soloQuests = 0) {
        const std::filesystem::path first = writeMap(questMap("Quest.Intro1"), "questa");
        writeMap(questMap("Quest.Intro2"), "questb");
        writeMap(questMap("Quest.Intro3"), "questc");
        GameHost::Options o = baseOptions();
        o.gameFlags = 0x1000;
        o.questScreens = screens ? 1 : 0;
        o.worldSwitch = soloQuests;
        o.mapsFolder = folder.path();
        host = std::make_unique<GameHost>(things, first, std::move(o));
    }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    ServerObject* exitObject() {
        for (auto& [id, o] : w().objects)
            if (!o.deleted && atomIs(o.typeAtom, "QuestExit"))
                return &o;
        return nullptr;
    }
};

TEST_F(QuestHostTest, TwoPlayersLeaveThroughTheExitAndTheHostMovesToTheNextStage) {
    startQuestHost();
    ASSERT_TRUE(w().flags & world_flag::Quest);
    EXPECT_EQ(w().questStage, 1u) << "the first map starts stage 1";
    ASSERT_TRUE(w().questRun.maps);
    EXPECT_EQ(w().questRun.maps->entries.size(), 3u);

    TestClient& a = join(u"Alice", 0, true);
    TestClient& b = join(u"Bob", 1, true);
    arrive(a);
    arrive(b);
    ASSERT_NE(hosted(a), nullptr);
    ASSERT_NE(hosted(b), nullptr);
    // Both take part (as input 6 makes them) and the late-join rule puts them in play.
    for (TestClient* c : {&a, &b})
        unitOf(*c).playerData->questState = 1;
    for (int i = 0; i < 60 && w().frame <= w().questRun.lateJoinFrame + 1; ++i)
        turn();
    for (TestClient* c : {&a, &b})
        EXPECT_FALSE(unitOf(*c).playerData->stateFlags & 0x1) << "in play";

    const std::string firstMap = w().mapName;
    ServerObject* exit = exitObject();
    ASSERT_NE(exit, nullptr);
    const float ex = exit->x, ey = exit->y;
    w().teleportObject(unitOf(a), w().frame, ex, ey);
    turns(3);
    EXPECT_NE(unitOf(a).playerData->exitMark, 0u) << "the world's contact reached the quest exit";
    EXPECT_EQ(w().timerState, 1) << "the countdown runs";
    EXPECT_EQ(w().questRun.countdownStarted, 1);
    EXPECT_EQ(w().mapName, firstMap);

    // The second touch goes through the world's collide handler directly: a
    // second player put on the exit the same way got no contact from the
    // contact step (whichever player came first did).
    // The world's objects may have moved in its store since: look again.
    exit = exitObject();
    ASSERT_NE(exit, nullptr);
    Fight f = ctx();
    f.collide(*exit, &unitOf(b));
    EXPECT_NE(unitOf(b).playerData->exitMark, 0u);
    ASSERT_TRUE(w().nextMapName);
    for (int i = 0; i < 20 && w().mapName == firstMap; ++i)
        turn();
    EXPECT_NE(w().mapName, firstMap) << "the second exit changed the map";
    EXPECT_EQ(w().questStage, 2u);
    // Both clients were told of the countdown's rank window and a player's exit.
    for (TestClient* c : {&a, &b}) {
        bool rankWindow = false;
        for (const Bytes& m : c->messagesWithCode(0xF0))
            rankWindow = rankWindow || (m.size() >= 2 && m[1] == 0x14);
        EXPECT_TRUE(rankWindow);
    }
}

// A restart vote that every quest player backs starts the quest over on
// the map the quest's list picks next: never the map it is on.
TEST_F(QuestHostTest, ARestartVoteOfEveryQuestPlayerMovesTheQuestToItsNextMap) {
    startQuestHost();
    host->options.questRestartVotes = 1;
    TestClient& a = join(u"Alice", 0, true);
    TestClient& b = join(u"Bob", 1, true);
    arrive(a);
    arrive(b);
    for (TestClient* c : {&a, &b})
        unitOf(*c).playerData->questState = 1;
    for (int i = 0; i < 60 && w().frame <= w().questRun.lateJoinFrame + 1; ++i)
        turn();
    const std::string firstMap = w().mapName;
    w().questStage = 4;

    a.send({0xEE, 4});
    turns(4);
    EXPECT_EQ(host->votes.size(), 1u) << "one voice of two";
    EXPECT_EQ(w().mapName, firstMap);
    b.send({0xEE, 4});
    for (int i = 0; i < 20 && w().mapName == firstMap; ++i)
        turn();
    EXPECT_TRUE(host->votes.empty());
    EXPECT_NE(w().mapName, firstMap) << "the restart moved the quest on";
    const std::string now = host->currentMapName();
    EXPECT_TRUE(now == "questb" || now == "questc") << now;
    EXPECT_EQ(w().questStage, 1u) << "counted from 0 again";
}

// A quest keeps a player's shop for the slot between visits; a player who
// leaves takes it with him, so that the next player of the slot gets a
// shop of his own.
TEST_F(QuestHostTest, ALeavingPlayersKeptShopEndsWithHim) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    // Carol stays in the quest, so that it goes on on this map.
    TestClient& c = join(u"Carol", 0, true);
    arrive(c);
    unitOf(c).playerData->questState = 1;
    ServerObject& alice = unitOf(a);
    alice.playerData->questState = 1;
    const std::uint8_t slot = alice.playerData->slot;
    ServerObject* smith = w().spawnObject(things, "Smith", w().frame, alice.x + 25, alice.y);
    ASSERT_NE(smith, nullptr);
    const std::uint32_t smithId = smith->id;
    const Bytes openShop{tradeMessageCode, trade_code::OpenShop, static_cast<std::uint8_t>(smithId),
                         static_cast<std::uint8_t>(smithId >> 8)};
    a.send(openShop);
    turns(3);
    const std::uint32_t shop = unitOf(a).playerData->tradeId;
    ASSERT_NE(shop, 0u) << "the shop opened";
    a.send({tradeMessageCode, trade_code::ExitShop});
    turns(3);
    ASSERT_EQ(w().keptShops[slot % 32], shop) << "kept for the slot";

    // Alice leaves with the shop open again.
    a.send(openShop);
    turns(3);
    ASSERT_EQ(unitOf(a).playerData->tradeId, shop);
    host->disconnectClient(hosted(a)->peer, 2);
    turns(2);
    EXPECT_EQ(w().keptShops[slot % 32], 0u);
    EXPECT_EQ(tradeById(w(), shop), nullptr) << "the shop and its goods are gone";
    EXPECT_TRUE(w().tradeStore.empty());

    TestClient& b = join(u"Bob", 0, true);
    arrive(b);
    unitOf(b).playerData->questState = 1;
    ASSERT_EQ(unitOf(b).playerData->slot, slot) << "the slot is taken again";
    ServerObject* keeper = w().objectById(smithId);
    ASSERT_NE(keeper, nullptr);
    w().teleportObject(unitOf(b), w().frame, keeper->x - 25, keeper->y);
    b.send(openShop);
    turns(3);
    const std::uint32_t second = unitOf(b).playerData->tradeId;
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, shop) << "a shop of his own";
}

TEST_F(QuestHostTest, AForcedClassReplacesTheJoinersAndGoesBackWhenNoLongerForcedAndEveryClientIsTold) {
    const std::filesystem::path first = writeMap(questMap("Quest.Intro1"), "questa");
    GameHost::Options o = baseOptions();
    o.gameFlags = 0x1000;
    o.forceClass = 1;
    o.forcedClass = 2;
    host = std::make_unique<GameHost>(things, first, std::move(o));
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    TestClient& b = join(u"Bob", 1, true);
    arrive(b);
    ASSERT_NE(hosted(a), nullptr);
    EXPECT_EQ(unitOf(a).playerData->characterClass, 2) << "the forced conjurer";
    EXPECT_EQ(unitOf(a).playerData->requestedClass, 0) << "what the player asked for is kept";
    const auto aId = static_cast<std::uint16_t>(hosted(a)->objectId);
    // The class each client was last told of Alice, by MSG_NEW_PLAYER.
    auto toldOfAlice = [&](const TestClient& c) -> int {
        int told = -1;
        for (const Bytes& m : c.messagesWithCode(0x2D))
            if (m.size() > 3 + kAcceptClassOffset && (m[1] | m[2] << 8) == aId)
                told = m[3 + kAcceptClassOffset];
        return told;
    };
    EXPECT_EQ(toldOfAlice(a), 2);
    EXPECT_EQ(toldOfAlice(b), 2);
    // Characters saved by their players: no class is forced any more, and
    // every client hears of the class given back.
    w().questRun.characterSaving = 1;
    turns(2);
    EXPECT_EQ(unitOf(a).playerData->characterClass, 0);
    EXPECT_EQ(toldOfAlice(a), 0);
    EXPECT_EQ(toldOfAlice(b), 0);
    const std::size_t heard = b.messagesWithCode(0x2D).size();
    turns(3);
    EXPECT_EQ(b.messagesWithCode(0x2D).size(), heard) << "told once, not every step";
}

// A plain quest's joiner watches until his press takes him in.
TEST_F(QuestHostTest, AJoinerWatchesUntilHisPressTakesHimIntoTheQuest) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    ServerObject& unit = unitOf(a);
    EXPECT_TRUE(unit.playerData->stateFlags & 0x1) << "an observer from the join on";
    EXPECT_EQ(unit.playerData->questState, 0u);
    EXPECT_TRUE(unit.flags & object_flag::NO_COLLIDE);
    // Without briefings the joiner's screen fades in.
    EXPECT_GE(a.count(0xE4), 1u);
    // His character file comes in; he still watches.
    {
        Fight f0 = ctx();
        const auto file = collectQuestPlayerFile(f0, unit);
        ASSERT_TRUE(file);
        qor::net::XferChannel::Completed up;
        up.peer = hosted(a)->peer;
        up.kind = 3;
        up.name = "CHAR";
        up.data = encodePlayerSections(*file);
        host->receiveCharacter(up);
        turns(3);
    }
    EXPECT_EQ(unitOf(a).playerData->loading, 0);
    EXPECT_EQ(unitOf(a).playerData->observing, 1) << "the observer camera";
    EXPECT_TRUE(unitOf(a).playerData->stateFlags & 1);
    unit.playerData->inputs = {{6, 0, 1}};
    for (int i = 0; i < 90 && (unit.playerData->stateFlags & 0x1); ++i)
        turn();
    EXPECT_EQ(unit.playerData->questState, 1u) << "the press joins the quest";
    EXPECT_FALSE(unit.playerData->stateFlags & 0x1) << "and the late-join rule brings him into play";
}

// A host that starts a mode's quest itself (the Tide's, Delving's) leaves
// the joiner to the mode: he is in play as he arrives.
TEST_F(QuestHostTest, AJoinerOfAQuestAModeRunsIsNotHeldWatching) {
    startQuestHost(false, 1);
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    const ServerObject& unit = unitOf(a);
    EXPECT_FALSE(unit.playerData->stateFlags & 0x1);
    EXPECT_FALSE(unit.flags & object_flag::NO_COLLIDE);
}

TEST_F(QuestHostTest, AJoinerComesInAtTheSoulGateHisPartyTouchedLast) {
    startQuestHost();
    ServerObject& party = player(0);
    ServerObject& older = object("Ankh", 700, 300);
    ServerObject& soul = object("Ankh", 300, 700);
    Fight f = ctx();
    f.frame += 100; // a touch at frame 0 would count as none
    soulGateCollide(f, older, &party);
    f.frame += 50;
    soulGateCollide(f, soul, &party);
    TestClient& a = join(u"Alice", 0, true);
    const ServerObject& unit = unitOf(a);
    EXPECT_LE(std::hypot(unit.x - soul.x, unit.y - soul.y), 61.0f) << unit.x << "," << unit.y;
}

TEST_F(QuestHostTest, ArrivalsInAQuestSeeEachOthersHealth) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    TestClient& b = join(u"Bob", 1, true);
    ServerObject& alice = unitOf(a);
    ServerObject& bob = unitOf(b);
    alice.health = alice.maxHealth / 2;
    arrive(b);
    auto healthOf = [](const TestClient& c, const ServerObject& who) {
        std::vector<Bytes> found;
        for (const Bytes& m : c.messagesWithCode(0xC4))
            if (m.size() >= 5 && m[1] == 0x0C && (m[2] | m[3] << 8) == static_cast<int>(who.id & 0xFFFF))
                found.push_back(m);
        return found;
    };
    const std::vector<Bytes> toBob = healthOf(b, alice);
    ASSERT_FALSE(toBob.empty()) << "the newcomer sees the party's health";
    EXPECT_EQ(toBob.front()[4], 50);
    EXPECT_FALSE(healthOf(a, bob).empty()) << "and the party sees the newcomer's";
}

TEST_F(QuestHostTest, AnUploadedCharacterOfAnotherClassTakesTheForcedClass) {
    const std::filesystem::path first = writeMap(questMap("Quest.Intro1"), "questa");
    GameHost::Options o = baseOptions();
    o.gameFlags = 0x1000;
    o.forceClass = 1;
    o.forcedClass = 2;
    host = std::make_unique<GameHost>(things, first, std::move(o));
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    ServerObject& unit = unitOf(a);
    ASSERT_EQ(unit.playerData->characterClass, 2);
    // A warrior's character, as the player kept it from another game.
    unit.playerData->characterClass = 0;
    Fight f = ctx();
    const auto file = collectQuestPlayerFile(f, unit);
    ASSERT_TRUE(file);
    qor::net::XferChannel::Completed upload;
    upload.peer = hosted(a)->peer;
    upload.kind = 3;
    upload.name = "CHAR";
    upload.data = encodePlayerSections(*file);
    host->receiveCharacter(upload);
    ASSERT_NE(hosted(a), nullptr) << "the character was taken";
    EXPECT_EQ(unitOf(a).playerData->characterClass, 2) << "the forced conjurer";
    EXPECT_EQ(hosted(a)->acceptBytes[kAcceptClassOffset], 2);
}

TEST_F(QuestHostTest, ALateJoinerOfTheFirstStageGetsItsBriefingInsteadOfTheFade) {
    startQuestHost(true);
    auto briefings = [](const TestClient& c) {
        std::size_t n = 0;
        for (const Bytes& m : c.messagesWithCode(0xF0))
            n += m.size() > 1 && m[1] == 14;
        return n;
    };
    // The first player begins the stage: its briefing reaches him once.
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    turns(3);
    EXPECT_EQ(briefings(a), 1u);
    // One who comes once it has begun gets his own, and no fade.
    TestClient& b = join(u"Bob", 1, true);
    arrive(b);
    EXPECT_EQ(briefings(b), 1u);
    EXPECT_EQ(b.count(0xE4), 0u);
}

TEST_F(QuestHostTest, InputSixJoinsAnObserverWhileThereIsRoom) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    ServerObject& unit = unitOf(a);
    Fight f = ctx();
    makeObserver(f, unit, 0, true);
    unit.playerData->questState = 0;
    // Its character file is still on its way: a press only says so.
    ASSERT_TRUE(unit.playerData->loading);
    w().clientMessages.clear();
    unit.playerData->inputs = {{6, 0, 1}};
    observerInput(f, unit);
    EXPECT_EQ(unit.playerData->questState, 0u);
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, unit.id), "MainBG.wnd:Loading"));
    unit.playerData->loading = 0; // the file is in
    // Six others take part: no room.
    for (std::uint8_t s = 10; s < 16; ++s)
        player(s);
    w().clientMessages.clear();
    unit.playerData->inputs = {{6, 0, 1}};
    observerInput(f, unit);
    EXPECT_EQ(unit.playerData->questState, 0u);
    EXPECT_TRUE(std::any_of(w().clientMessages.begin(), w().clientMessages.end(), [&](const OutgoingMessage& m) {
        return m.target == unit.id && m.bytes[0] == 0xA9;
    })) << "told the quest is full";
    EXPECT_FALSE(informs(queued(0xA9, 0x0F, unit.id), "MainBG.wnd:Loading"));
    // One leaves: the next press joins, and the late-join rule brings it into
    // play once the stage's first second is over.
    for (ServerObject* p : w().playersBySlot())
        if (p->playerData->slot == 15)
            p->playerData->questState = 0;
    observerInput(f, unit);
    EXPECT_EQ(unit.playerData->questState, 1u);
    EXPECT_FALSE(queued(0xF0, 0x01).empty()) << "player joined quest";
    for (int i = 0; i < 60 && w().frame <= w().questRun.lateJoinFrame + 1; ++i)
        turn();
    EXPECT_FALSE(unit.playerData->stateFlags & 0x1);
}

TEST_F(QuestHostTest, ADoorOpenedWithASharedKeyIsClearedForEveryClientAndForALaterArrival) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    w().sharedKeys = 1;
    // Two other players carry a silver key: the one in the lower slot gives
    // it, though it joined the world later.
    ServerObject& high = player(3);
    ServerObject& low = player(1);
    auto give = [&](ServerObject& p) -> ServerObject& {
        ServerObject& key = object("SilverKey", p.x, p.y);
        key.holderId = p.id;
        p.inventory.push_back(key.id);
        return key;
    };
    ServerObject& highKey = give(high);
    give(low);
    ServerObject& door = object("Door", 300, 300);
    door.doorLock = 1;
    w().clientMessages.clear();
    Fight f = ctx();
    doorCollide(f, door, &unitOf(a));
    EXPECT_EQ(door.doorLock, 0);
    EXPECT_TRUE(low.inventory.empty()) << "the lower slot's key is used";
    EXPECT_EQ(high.inventory, std::vector<std::uint32_t>{highKey.id});
    const Bytes clear{0xF0, 0x0F, static_cast<std::uint8_t>(door.id), static_cast<std::uint8_t>(door.id >> 8)};
    EXPECT_EQ(queued(0xF0, 0x0F, 0), std::vector<Bytes>{clear}) << "told to every client";
    EXPECT_TRUE(door.questMarkerReached);

    // A client arriving later is told at its ready, with the quest's state.
    w().questRun.warpPanelShown = 1;
    TestClient& b = join(u"Bob", 0, true);
    arrive(b);
    const std::vector<Bytes> gauntlet = b.messagesWithCode(0xF0);
    EXPECT_EQ(std::count(gauntlet.begin(), gauntlet.end(), clear), 1);
    EXPECT_EQ(std::count(gauntlet.begin(), gauntlet.end(), Bytes{0xF0, 0x18, 0x01}), 1) << "the warp panel";
    EXPECT_EQ(std::count(gauntlet.begin(), gauntlet.end(), Bytes{0xF0, 0x14}), 0) << "no countdown runs";
    EXPECT_EQ(std::count(gauntlet.begin(), gauntlet.end(), Bytes{0xF0, 0x00}), 1) << "quest level start";
    for (const ServerObject* p : {&low, &high}) {
        const Bytes joined{0xF0, 0x01, static_cast<std::uint8_t>(p->id), static_cast<std::uint8_t>(p->id >> 8)};
        EXPECT_EQ(std::count(gauntlet.begin(), gauntlet.end(), joined), 1) << "who takes part";
    }
}

TEST_F(QuestHostTest, TheFirstStateStampsTheSlotsTakingPartSoAVacatedSlotIsToldAfresh) {
    startQuestHost();
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    ServerObject& leaver = player(3);
    const std::uint32_t now = w().frame;
    host->sendMotd(hosted(a)->peer);
    EXPECT_EQ(w().questRun.slotStamps[3], now);
    EXPECT_EQ(w().questRun.slotStamps[5], 0u) << "nobody in that slot";
    // The player leaves: what every client was told of its slot is kept for
    // 900 frames, then cleared so the slot's next player is told afresh.
    leaver.playerData->questState = 0;
    ServerObject& alice = unitOf(a);
    alice.playerData->perClient[3] = 4;
    alice.playerData->perClient[32 + 3] = 7;
    Fight f = ctx();
    f.frame = now + 900;
    expireVacatedSlots(f);
    EXPECT_EQ(alice.playerData->perClient[3], 4);
    f.frame = now + 901;
    expireVacatedSlots(f);
    EXPECT_EQ(alice.playerData->perClient[3], 0);
    EXPECT_EQ(alice.playerData->perClient[32 + 3], 0);
    EXPECT_EQ(w().questRun.slotStamps[3], 0u);
}

TEST_F(QuestHostTest, AnExplicitQuestMapListReplacesTheFolderScan) {
    struct Case {
        std::vector<std::string> questMaps;
        std::vector<std::string> entries;
        std::int32_t current; // the first map, marked played
    };
    const Case cases[] = {
        {{}, {"questa.map", "questb.map", "questc.map"}, 0},
        {{"questc", "questa", "elsewhere"}, {"questc.map", "questa.map", "elsewhere.map"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.questMaps.size());
        const std::filesystem::path first = writeMap(questMap("Quest.Intro1"), "questa");
        writeMap(questMap("Quest.Intro2"), "questb");
        writeMap(questMap("Quest.Intro3"), "questc");
        GameHost::Options o = baseOptions();
        o.gameFlags = 0x1000;
        o.mapsFolder = folder.path();
        o.questMaps = c.questMaps;
        host = std::make_unique<GameHost>(things, first, std::move(o));
        ASSERT_TRUE(w().questRun.maps);
        std::vector<std::string> names;
        for (const auto& e : w().questRun.maps->entries)
            names.push_back(e.name);
        EXPECT_EQ(names, c.entries);
        EXPECT_EQ(w().questRun.maps->current, c.current);
    }
}

TEST_F(QuestHostTest, AMapChangeHandsTheModeTheCarriedIdsAfterTheHostsOwn) {
    const std::filesystem::path first = writeMap(questMap("Quest.Intro1"), "questa");
    writeMap(questMap("Quest.Intro2"), "questb");
    GameHost::Options o = baseOptions();
    o.gameFlags = 0x1000;
    int calls = 0;
    KeyCarry seen;
    std::uint32_t hostsIdThen = 0;
    o.onKeysCarried = [&](GameHost& h, const KeyCarry& carry) {
        ++calls;
        seen = carry;
        hostsIdThen = h.clients.begin()->second.objectId;
    };
    host = std::make_unique<GameHost>(things, first, std::move(o));
    TestClient& a = join(u"Alice", 0, true);
    arrive(a);
    const std::uint32_t before = hosted(a)->objectId;
    EXPECT_EQ(calls, 0);
    host->requestMapChange("questb");
    turns(2);
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(seen.count(before), 1u) << "the player's unit is carried";
    EXPECT_EQ(seen.at(before), hosted(a)->objectId);
    EXPECT_EQ(hostsIdThen, hosted(a)->objectId) << "the host's ids are already the new ones";
}

TEST_F(QuestHostTest, StartSoloQuestCountsThirtyFramesThenTurnsToTheQuestAndAsksForItsMap) {
    writeMap(questMap("Quest.Intro1"), "questa");
    struct Case {
        std::uint8_t worldSwitch;
        std::uint8_t questScreens;
    };
    for (const Case c : {Case{1, 0}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(::testing::Message() << "switch " << int{c.worldSwitch} << " screens " << int{c.questScreens});
        GameHost::Options o = baseOptions();
        o.worldSwitch = c.worldSwitch;
        o.questScreens = c.questScreens;
        o.mapsFolder = folder.path();
        o.questMaps = {"questa"};
        start(std::move(o));
        EXPECT_EQ(w().questRun.briefings, c.questScreens) << "the host's switch reaches the world";
        ASSERT_FALSE(w().flags & world_flag::Quest);
        EXPECT_TRUE(host->runCommand("startSoloQuest", 0).empty());
        if (!c.worldSwitch) {
            EXPECT_EQ(w().soloQuestDelay, 0) << "not allowed on this host";
            turns(40);
            EXPECT_FALSE(w().flags & world_flag::Quest);
            continue;
        }
        EXPECT_EQ(w().soloQuestDelay, 30);
        const std::string arenaName = w().mapName;
        const std::uint32_t armed = w().frame;
        std::uint32_t startedAt = 0;
        for (int i = 0; i < 80 && !startedAt; ++i) {
            turn();
            if (w().flags & world_flag::Quest)
                startedAt = w().frame;
        }
        ASSERT_NE(startedAt, 0u) << "the countdown ran out";
        EXPECT_GE(startedAt - armed, 29u);
        EXPECT_LE(startedAt - armed, 31u);
        EXPECT_EQ(w().soloQuestDelay, 0);
        EXPECT_EQ(w().flags & world_flag::ModeMask, world_flag::Quest) << "the other mode bits cleared";
        EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("questa.map")) << "the quest's only map";
        for (int i = 0; i < 10 && w().mapName == arenaName; ++i)
            turn();
        const std::string quest = w().mapName;
        EXPECT_NE(quest, arenaName) << "the quest's map loaded";
        turns(40);
        EXPECT_EQ(w().mapName, quest) << "asked for once";
    }
}

} // namespace
} // namespace qor::server::test
