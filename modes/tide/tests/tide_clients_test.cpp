// This system's clients told the run and the HUD, their picks and
// difficulty answers taken or refused, the chat commands of stock clients,
// and the director's services to the console and the host.
#include "modes/tide/tests/tide_run_fixture.h"

#include "modes/common/watchers.h"
#include "modes/tide/messages/tide_messages.h"
#include "modes/tide_data/tide_names.h"
#include "server/world/server_object.h"

#include <filesystem>
#include <fstream>

namespace qor::server::test {
namespace {

namespace tide = qor::modes::tide;

// The pick rule answers a line naming what it was given.
constexpr const char* kPickStandIn =
    "return function(unit, kind, which, level) return 'took ' .. kind .. '/' .. which .. '/' .. level end";

TEST_F(TideRunTest, AClientIsToldTheRunAgainWhenItComesBackWithItsOfferResent) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    host->mapName = "ZUD_LOB";
    director->tick(*host);
    turns(2);
    ASSERT_EQ(tideMessages(bea, 1).size(), 1u);
    EXPECT_EQ(tideMessages(bea, 1)[0], (Bytes{0xF5, 0x01, 0x01, 0x00, 0x00})) << "the lobby: no run";
    director->tick(*host);
    turns(2);
    EXPECT_EQ(tideMessages(bea, 1).size(), 1u) << "told once while nothing changes";
    TideDirector::Runner& r = runnerFor(*hosted(bea), 4);
    r.offer = {{0, 2, 1}, {1, 0, 1}};
    r.offeredAt = world().frame;
    inArena();
    turns(2);
    ASSERT_EQ(tideMessages(bea, 1).size(), 2u);
    EXPECT_EQ(tideMessages(bea, 1)[1], (Bytes{0xF5, 0x01, 0x01, 0x00, 0x01})) << "a run going";
    const std::size_t offers = tideMessages(bea, 3).size();
    EXPECT_GE(offers, 1u) << "the open offer resent";
    director->toldClients[hosted(bea)->peer].unit = 12345; // its unit was another before it came back
    director->tick(*host);
    turns(2);
    EXPECT_EQ(tideMessages(bea, 1).size(), 3u) << "a new unit: told again";
    EXPECT_EQ(tideMessages(bea, 3).size(), offers + 1) << "and the offer sent again";
    director->toldClients[200] = {};
    director->tick(*host);
    EXPECT_FALSE(director->toldClients.contains(200)) << "a peer not in the game is dropped";
}

TEST_F(TideRunTest, TheHudComesEveryTenFramesAndItsSecondsFreezeAtTheEnd) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    TestClient& ann = join(u"Ann");
    arrive(ann);
    inArena();
    TideDirector::Runner& r = runnerFor(*hosted(bea), 3);
    r.xp = 7;
    r.kills = 70000;
    r.weapons = {{0, 2, 0}, {3, 1, 0}};
    r.passives = {1, 0, 0, 0, 2, 0};
    runnerFor(*hosted(ann), 2);
    director->stageStart = 100;
    world().frame = 100 + 30 * 42; // frame 1360
    r.weapons[0].readyAt = world().frame + 100;
    director->sendHud(*host);
    director->sendHud(*host);
    ++world().frame;
    director->sendHud(*host);
    turns(2);
    const std::vector<Bytes> huds = tideMessages(bea, 2);
    ASSERT_EQ(huds.size(), 1u) << "only on a tenth frame, once";
    const tide::HudState hud = tide::readHudState(tide::readFrame(huds[0]).payload);
    ASSERT_TRUE(hud.valid);
    EXPECT_EQ(hud.level, 3);
    EXPECT_EQ(hud.xp, 7);
    EXPECT_EQ(hud.need, 25) << "xpFor(3)";
    EXPECT_EQ(hud.seconds, 42);
    EXPECT_EQ(hud.dawnSeconds, 1200);
    EXPECT_EQ(hud.guardianSeconds, 1200);
    EXPECT_EQ(hud.kills, 65535);
    ASSERT_EQ(hud.weapons.size(), 2u);
    EXPECT_EQ(hud.weapons[0], (tide::HudWeapon{0, 2, 22, 22})) << "the Sword's wait with Haste 1, capped left";
    EXPECT_EQ(hud.weapons[1], (tide::HudWeapon{3, 1, 0, 0})) << "Force of Nature shows no wait";
    EXPECT_EQ(hud.passives, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0}));
    EXPECT_TRUE(tideMessages(ann, 2).empty()) << "a stock client has no HUD";
    world().frame = 1370; // the host's own frames count apart
    director->endRun(*host, false);
    world().frame = 1370 + 600;
    director->sendHud(*host);
    turns(2);
    const tide::HudState frozen = tide::readHudState(tide::readFrame(tideMessages(bea, 2).back()).payload);
    EXPECT_EQ(frozen.seconds, 42) << "the results' seconds, not the clock's";
}

TEST_F(TideRunTest, APickIsTakenForItsOwnOfferOnlyAndCutMessagesAreIgnored) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    inArena();
    standIn("pick", kPickStandIn);
    const std::uint8_t peer = hosted(bea)->peer;
    TideDirector::Runner& r = runnerFor(*hosted(bea), 4);
    r.banked = 2;
    r.offer = {{0, 5, 1}, {1, 2, 3}};
    EXPECT_EQ(director->onMessage(*host, peer, tide::makePick(0, 4)), 0) << "a stale pick: the offer is for 3";
    EXPECT_EQ(r.offer.size(), 2u);
    Bytes cut = tide::makePick(0, 3);
    cut.pop_back();
    EXPECT_EQ(director->onMessage(*host, peer, cut), 0) << "a length past the bytes";
    EXPECT_EQ(director->onMessage(*host, peer, Bytes{0xF5, 0x05, 0x02, 0x00, 0x00, 0x03}), 0) << "2 bytes";
    EXPECT_EQ(director->onMessage(*host, 77, tide::makePick(0, 3)), 0) << "no such player";
    EXPECT_EQ(director->onMessage(*host, peer, tide::makePick(2, 3)), 0) << "past the offer";
    EXPECT_EQ(r.offer.size(), 2u);
    world().clientMessages.clear();
    EXPECT_EQ(director->onMessage(*host, peer, tide::makePick(1, 3)), 1);
    EXPECT_TRUE(r.offer.empty());
    EXPECT_EQ(r.banked, 1);
    EXPECT_TRUE(toldUnit(r.unit, "took 1/2/3"));
    EXPECT_EQ(director->onMessage(*host, peer, tide::makePick(0, 4)), 0) << "no offer open";
    r.offer = {{2, 0, 0}};
    director->endedAt = world().frame;
    EXPECT_EQ(director->onMessage(*host, peer, tide::makePick(0, 4)), 0) << "after the run's end";
    EXPECT_TRUE(lines.empty());
}

TEST_F(TideRunTest, TheDifficultyAnswerAtTheGate) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    TestClient& cid = joinSystem(u"Cid");
    arrive(cid);
    const std::uint8_t b = hosted(bea)->peer, c = hosted(cid)->peer;
    host->mapName = "ZUD_LOB";
    director->tick(*host);
    director->asks[c] = {hosted(cid)->objectId, world().frame};
    director->onMessage(*host, b, tide::makeDifficultyChoice(4));
    EXPECT_EQ(director->difficulty, 0) << "4 is no difficulty";
    director->onMessage(*host, b, Bytes{0xF5, 0x07, 0x00, 0x00});
    EXPECT_EQ(director->difficulty, 0) << "no payload";
    world().clientMessages.clear();
    director->onMessage(*host, b, tide::makeDifficultyChoice(2));
    EXPECT_EQ(director->difficulty, 2) << "for everyone";
    EXPECT_EQ(director->phase, 0) << "Bea was not asked: the run does not begin";
    EXPECT_TRUE(toldAll("Bea sets the difficulty: Nightmare (" + std::string(tideDifficultyAbout(2)) + ")."));
    turns(2);
    ASSERT_FALSE(tideMessages(cid, 6).empty());
    EXPECT_EQ(tideMessages(cid, 6).back(), (Bytes{0xF5, 0x06, 0x01, 0x00, 0x02})) << "Cid's ask refreshed";
    director->onMessage(*host, c, tide::makeDifficultyChoice(1));
    EXPECT_EQ(director->difficulty, 1);
    EXPECT_EQ(director->phase, 1) << "the asked player answered: the run begins";
    director->onMessage(*host, b, tide::makeDifficultyChoice(3));
    EXPECT_EQ(director->difficulty, 1) << "after the start nothing changes";
    director->stop(*host);
}

TEST_F(TideRunTest, ChatCommands) {
    ServerObject* ana = addPlayer(9, u"Ana");
    ASSERT_NE(ana, nullptr);
    host->mapName = "ZUD_LOB";
    director->tick(*host);
    world().clientMessages.clear();
    EXPECT_TRUE(director->onChatLine(*host, 9, u"?Difficulty VET"));
    EXPECT_EQ(director->difficulty, 1) << "lower-cased first: Veteran";
    EXPECT_TRUE(toldAll("Ana sets the difficulty: Veteran (" + std::string(tideDifficultyAbout(1)) + ")."));
    world().clientMessages.clear();
    EXPECT_TRUE(director->onChatLine(*host, 9, u"?difficulty x"));
    EXPECT_EQ(director->difficulty, 1);
    EXPECT_TRUE(toldUnit(ana->id, "The difficulty is Veteran (" + std::string(tideDifficultyAbout(1)) +
                                      "). In the lobby say ?difficulty adventurer, veteran, nightmare or oblivion."));
    EXPECT_FALSE(director->onChatLine(*host, 77, u"?difficulty")) << "from outside the game: relayed";
    EXPECT_FALSE(director->onChatLine(*host, 9, u"?me")) << "no run in the lobby";
    EXPECT_FALSE(director->onChatLine(*host, 9, u"?difficultyx"));
    inArena();
    world().clientMessages.clear();
    EXPECT_TRUE(director->onChatLine(*host, 9, u"?difficulty oblivion"));
    EXPECT_TRUE(toldUnit(ana->id, "The difficulty is chosen in the lobby; this run stays Veteran."));
    EXPECT_FALSE(director->onChatLine(*host, 9, u"?me")) << "no runner of this player";
    TideDirector::Runner& r = runnerFor(host->clients.at(9), 2);
    r.xp = 3;
    r.kills = 4;
    r.weapons = {{0, 2, 0}};
    r.passives = {0, 0, 1, 0, 0, 0};
    world().clientMessages.clear();
    EXPECT_TRUE(director->onChatLine(*host, 9, u"?TIDE"));
    EXPECT_TRUE(toldUnit(ana->id, "Level 2 (3/15), 4 slain: Sword 2, Magnet 1"));
    r.unit = 0;
    host->clients.at(9).objectId = 0;
    EXPECT_TRUE(director->onChatLine(*host, 9, u"?me")) << "taken in a run even without a unit";
    EXPECT_FALSE(director->onChatLine(*host, 9, u"?tide\u00e9")) << "a non-ASCII line is another line";
    EXPECT_FALSE(director->onChatLine(*host, 9, u"2")) << "no offer open";
    standIn("pick", kPickStandIn);
    r.offer = {{0, 5, 1}, {1, 2, 3}};
    EXPECT_TRUE(director->onChatLine(*host, 9, u"2"));
    EXPECT_TRUE(r.offer.empty()) << "the second item taken";
    r.offer = {{0, 5, 1}, {1, 2, 3}, {2, 0, 0}};
    EXPECT_FALSE(director->onChatLine(*host, 9, u"4")) << "past three items: chat";
    EXPECT_FALSE(director->onChatLine(*host, 9, u"0"));
    EXPECT_FALSE(director->onChatLine(*host, 9, u"\u0661")) << "an Arabic-Indic one is no digit";
    EXPECT_EQ(r.offer.size(), 3u);
    EXPECT_TRUE(lines.empty()) << lines.front();
    standIn("onChat", "return function() error('no words') end");
    EXPECT_FALSE(director->onChatLine(*host, 9, u"?me")) << "a failure relays the line";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SCRIPT FAILURE: Zavede Zire's script failed in a chat line, its work there dropped: "
                             "the Tide's rule onChat failed: ",
                             0),
              0u)
        << lines[0];
}

TEST_F(TideRunTest, TheConsolesGifts) {
    ServerObject* ana = addPlayer(9, u"Ana");
    ASSERT_NE(ana, nullptr);
    TideDirector::Runner& r = runnerFor(host->clients.at(9));
    r.weapons = {{0, 1, 0}};
    const std::string key = runnerKey(host->clients.at(9));
    EXPECT_EQ(director->findRunner(key), &r);
    EXPECT_EQ(director->findRunner("Ana"), &r) << "by shown name when no key matches";
    EXPECT_EQ(director->findRunner("ana"), nullptr) << "byte for byte";
    EXPECT_EQ(director->runnerOfPeer(*host, 9), &r);
    EXPECT_EQ(director->runnerOfPeer(*host, 8), nullptr);
    EXPECT_TRUE(director->giveWeapon("Ana", 4, 9));
    EXPECT_EQ(r.weapons.back().kind, 4);
    EXPECT_EQ(r.weapons.back().level, 5) << "level 9 stores the top, 5";
    EXPECT_TRUE(director->giveWeapon("Ana", 0, 0));
    ASSERT_EQ(r.weapons.size(), 1u) << "level 0 of a held weapon removes it";
    EXPECT_TRUE(director->giveWeapon("Ana", 7, 0));
    EXPECT_EQ(r.weapons.size(), 1u) << "level 0 of a missing one does nothing";
    EXPECT_TRUE(director->giveWeapon("Ana", 37, 2)) << "a kind past the table: true, nothing";
    EXPECT_TRUE(director->giveWeapon("Ana", 300, 2));
    EXPECT_TRUE(director->giveWeapon("Ana", -1, 2));
    EXPECT_EQ(r.weapons.size(), 1u);
    EXPECT_FALSE(director->giveWeapon("Nobody", 0, 1));
    EXPECT_TRUE(director->givePassive("Ana", 2, 9));
    EXPECT_EQ(r.passives[2], 5);
    EXPECT_TRUE(director->givePassive("Ana", 2, -3));
    EXPECT_EQ(r.passives[2], 0);
    EXPECT_TRUE(director->givePassive("Ana", 6, 2)) << "passive 6: accepted, nothing";
    EXPECT_EQ(r.passives, (std::array<std::uint8_t, 6>{}));
    EXPECT_FALSE(director->givePassive("Nobody", 0, 1));
    EXPECT_FALSE(director->giveXp(*host, "Ana", 0));
    EXPECT_FALSE(director->giveXp(*host, "Ana", -5));
    EXPECT_FALSE(director->giveXp(*host, "Nobody", 5));
    r.unit = 0;
    EXPECT_FALSE(director->giveXp(*host, "Ana", 5)) << "no unit";
    r.unit = ana->id;
    standIn("gainXp", "return function(unit, xp) owner.setXp(xp, 0, 1, 0) end");
    inArena();
    EXPECT_TRUE(director->giveXp(*host, "Ana", 5));
    EXPECT_EQ(r.xp, 5) << "through the experience step with the runner in hand";
}

TEST_F(TideRunTest, HeldIdsComeThroughAMapChangeUnchanged) {
    TideDirector::Runner& r = director->runners["a"];
    r.unit = 11;
    director->shrineId = 12;
    director->boardId = 13;
    director->lobbySigns = {14, 15};
    director->gateId = 16;
    director->asks[3] = {17, 0};
    director->boardWaiting = {18};
    director->prepared = {19};
    director->glows = {{20, 5}};
    director->chests = {{21, 1, 2}};
    director->bodies = {{22, 6}};
    director->guardianId = 23;
    director->charms[24] = {};
    director->remapHeldIds(KeyCarry{{11, 99}, {12, 98}});
    EXPECT_EQ(r.unit, 11u);
    EXPECT_EQ(director->shrineId, 12u);
    EXPECT_EQ(director->lobbySigns, (std::vector<std::uint32_t>{14, 15}));
    EXPECT_EQ(director->asks[3].unit, 17u);
    EXPECT_EQ(director->boardWaiting, std::set<std::uint32_t>{18});
    EXPECT_EQ(director->glows[0].id, 20u);
    EXPECT_EQ(director->chests[0].id, 21u);
    EXPECT_EQ(director->guardianId, 23u);
    EXPECT_TRUE(director->charms.contains(24));
}

TEST_F(TideRunTest, TheWatchersFollowTheirObjectsThroughAMapChange) {
    director->watchers = std::make_unique<qor::modes::Watchers>();
    qor::modes::Watchers& w = *director->watchers;
    const int group = w.addGroup({}, {}, -1);
    const auto carried = w.addZone(group, 11, 0, 0, 0, 0, 0, 10, [](const qor::modes::Watchers::Event&) {});
    const auto left = w.addZone(group, 14, 0, 0, 0, 0, 0, 10, [](const qor::modes::Watchers::Event&) {});
    director->remapHeldIds(KeyCarry{{11, 99}, {12, 98}});
    EXPECT_EQ(w.zoneById(carried)->objectId, 99u);
    EXPECT_EQ(w.zoneById(left)->objectId, 0u) << "an object that stayed behind is followed no more";
}

TEST_F(TideRunTest, TheWeaponsRingsAndSummonsFollowTheirUnitsThroughAMapChange) {
    director->readyTimers.setRing(11, {40, 41}, 0, 300, 0, 0, {});
    director->readyTimers.keep(11, 1, 40);
    director->readyTimers.keep(11, 1, 41);
    director->remapHeldIds(KeyCarry{{11, 99}, {40, 70}});
    ASSERT_EQ(director->readyTimers.rings.size(), 1u);
    EXPECT_EQ(director->readyTimers.rings.at(99).orbs, (std::vector<std::uint32_t>{70}))
        << "an orb that stayed behind is dropped";
    ASSERT_EQ(director->readyTimers.keptOwners.size(), 1u);
    EXPECT_EQ(director->readyTimers.keptOwners[0].unit, 99u);
    EXPECT_EQ(director->readyTimers.keptOwners[0].lists[0].ids, (std::vector<std::uint32_t>{70}));
}

TEST(TideOldMaps, OnlyFoldersHoldingNothingButTheirMapsFilesGo) {
    qor::testdata::TempFolder folder{"qor-tide-old-maps"};
    const auto dir = [&folder](const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return folder / name;
    };
    const auto file = [](const std::filesystem::path& path) { std::ofstream(path) << "x"; };
    file(dir("zud_lob") / "zud_lob.map");
    file(dir("zud_lob") / "zud_lob.qxz");
    file(dir("ZUD_7") / "ZUD_7.map.tmp");
    file(dir("ZUD_7") / "ZUD_7.qxz.tmp");
    dir("ZUD_9");
    dir("ZUD_");
    file(folder / "ZUD_1");
    file(dir("ZUD_2") / "ZUD_2.map");
    file(dir("ZUD_2") / "notes.txt");
    std::filesystem::create_directories(folder / "ZUD_3" / "inner");
    file(dir("Mine") / "Mine.map");
    EXPECT_EQ(TideDirector::removeOldTideMaps(folder.path()), 3);
    EXPECT_FALSE(std::filesystem::exists(folder / "zud_lob")) << "lower case is a generated name";
    EXPECT_FALSE(std::filesystem::exists(folder / "ZUD_7"));
    EXPECT_FALSE(std::filesystem::exists(folder / "ZUD_9")) << "an empty one";
    EXPECT_TRUE(std::filesystem::exists(folder / "ZUD_")) << "four characters is no generated name";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "ZUD_1")) << "a file is no folder";
    EXPECT_TRUE(std::filesystem::exists(folder / "ZUD_2" / "notes.txt")) << "a user's file keeps its folder";
    EXPECT_TRUE(std::filesystem::exists(folder / "ZUD_3" / "inner"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Mine"));
    EXPECT_EQ(TideDirector::removeOldTideMaps(folder / "missing"), 0);
}

} // namespace
} // namespace qor::server::test
