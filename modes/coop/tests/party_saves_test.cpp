// Party saves: characters and the roll in the party folder, loaded back,
// failures that keep the old files, the roll read leniently; the catch-up
// and the shared experience.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "server/world/fight.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace qor::coop::test {
namespace {

namespace fs = std::filesystem;
using qor::server::ServerObject;

class PartySavesTest : public CoopTest {
protected:
    TestClient* h = nullptr;
    TestClient* a = nullptr;

    void party(bool saves = true) {
        startCoop();
        if (saves)
            host->options.saveFolder = folder / "saves";
        h = &joinHost(1);
        a = &joinCoop(u"Ann", 1);
        arrive(*a);
        coopTurns(2);
        ann().caughtUp = true;
    }
    PartyMember& ann() { return qor::coop::CoopDirectorTestAccess::partyMembers(*director)[1]; }
    fs::path partyDir() const { return folder / "saves" / "Save" / "WORKING" / "Party"; }
    fs::path annFile() { return partyDir() / (characterStem(ann().key) + ".plr"); }
    static std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(PartySavesTest, WithoutASaveRootNothingIsSavedOrLoaded) {
    party(false);
    EXPECT_TRUE(director->partyFolder().empty());
    EXPECT_TRUE(director->saveCharacter(ann(), *unitOf(*a)).empty());
    EXPECT_FALSE(director->writePartyRoll());
    EXPECT_FALSE(director->loadCharacter(ann(), *unitOf(*a), true));
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::partyRoll(*director).empty());
}

TEST_F(PartySavesTest, ASavedCharacterComesBackAndAnotherClassDoesNot) {
    party();
    ServerObject& unit = *unitOf(*a);
    unit.experience = 150;
    ASSERT_FALSE(director->saveCharacter(ann(), unit).empty());
    ASSERT_TRUE(director->writePartyRoll());
    ASSERT_TRUE(fs::exists(annFile()));
    const PartyRecord& r = qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key);
    EXPECT_EQ(r.map, host->currentMapName());
    EXPECT_EQ(r.playerClass, 1);
    unit.experience = 5;
    EXPECT_TRUE(director->loadCharacter(ann(), unit, false));
    EXPECT_EQ(unit.experience, 150.0f);
    EXPECT_TRUE(ann().characterHeld);
    // Read back from disk; a roll saying another class is not loaded.
    director->readPartyRoll();
    ASSERT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).count(ann().key), 1u);
    PartyRecord other = qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key);
    other.playerClass = 0;
    qor::writeFile(partyDir() / "party.txt", (rollLine(other) + "\n").data(), rollLine(other).size() + 1);
    director->readPartyRoll();
    EXPECT_FALSE(director->loadCharacter(ann(), unit, false));
    // An untrusted member or a character of another class is not saved.
    PartyMember stranger = ann();
    stranger.characterHeld = stranger.uploadApplied = stranger.caughtUp = false;
    EXPECT_TRUE(director->saveCharacter(stranger, unit).empty());
    unit.playerData->characterClass = 2;
    EXPECT_TRUE(director->saveCharacter(ann(), unit).empty());
}

TEST_F(PartySavesTest, FollowersComeBackAndOnlyASummonedOneIsAnnouncedAndWatched) {
    party();
    ServerObject& unit = *unitOf(*a);
    qor::server::World& w = host->world();
    ServerObject* summoned = w.spawnObject(things, "Ghoul", w.frame, unit.x + 20, unit.y);
    ServerObject* follower = w.spawnObject(things, "Ghoul", w.frame, unit.x - 20, unit.y);
    ASSERT_TRUE(summoned && follower && summoned->monsterData && follower->monsterData);
    summoned->linkId = 901;
    follower->linkId = 902;
    summoned->monsterData->status |= qor::server::monster_status::SUMMONED;
    w.changeOwner(&unit, *summoned);
    w.changeOwner(&unit, *follower);
    ASSERT_FALSE(director->saveCharacter(ann(), unit).empty());
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key).followers,
              (std::vector<std::uint32_t>{901, 902}));

    // Both left behind unowned and unwatched; the character comes back.
    for (ServerObject* c : {summoned, follower}) {
        w.changeOwner(nullptr, *c);
        c->subclasses &= ~qor::server::monster_subclass::MONITOR;
    }
    const std::uint32_t reports = w.creatureReports;
    ASSERT_TRUE(director->loadCharacter(ann(), unit, false));
    EXPECT_EQ(summoned->ownerId, unit.id);
    EXPECT_EQ(follower->ownerId, unit.id);
    EXPECT_TRUE(summoned->subclasses & qor::server::monster_subclass::MONITOR);
    EXPECT_FALSE(follower->subclasses & qor::server::monster_subclass::MONITOR);
    EXPECT_EQ(w.creatureReports, reports + 1);
}

TEST_F(PartySavesTest, AFailedWriteKeepsTheRollEntryAndIsLogged) {
    party();
    ServerObject& unit = *unitOf(*a);
    ASSERT_FALSE(director->saveCharacter(ann(), unit).empty());
    ASSERT_TRUE(director->writePartyRoll());
    const PartyRecord kept = qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key);
    // Folders where the files go: neither can be written.
    fs::remove(annFile());
    fs::remove(partyDir() / "party.txt");
    fs::create_directories(annFile());
    fs::create_directories(partyDir() / "party.txt");
    unit.x += 100;
    EXPECT_TRUE(director->saveCharacter(ann(), unit).empty());
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key).x, kept.x);
    EXPECT_FALSE(director->writePartyRoll());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("can't save Ann: ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("can't write party.txt: ", 0) == 0; }));
    // A good file is replaced whole: the old one stands until the new is in.
    fs::remove(annFile());
    ASSERT_FALSE(director->saveCharacter(ann(), unit).empty());
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).at(ann().key).x, unit.x);
    for (const auto& entry : fs::directory_iterator(partyDir()))
        EXPECT_TRUE(entry.path().extension() == ".plr" || entry.path().filename() == "party.txt") << entry.path();
}

TEST_F(PartySavesTest, TheRollIsReadLenientlyAndABigOneNotAtAll) {
    party();
    fs::create_directories(partyDir());
    const std::string good =
        "Ana\tAna\t1\tWiz02A\t10.5\t20\t\r\nBad\tB\t1\tM\tabc\t1\t\nSix\t6\t1\tM\t1\t1\n"
        "Ana\tAna2\t1\tWiz02A\t11\t20\t4,5\n";
    qor::writeFile(partyDir() / "party.txt", good.data(), good.size());
    director->readPartyRoll();
    ASSERT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).size(), 1u);
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::partyRoll(*director).at("Ana").name, "Ana2"); // the later line wins
    std::string big = good;
    big.resize((1u << 20) + 1, '\n');
    qor::writeFile(partyDir() / "party.txt", big.data(), big.size());
    director->readPartyRoll();
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::partyRoll(*director).empty());
}

TEST_F(PartySavesTest, ALateMemberCatchesUpALevelAtATimeAndIsTold) {
    party();
    ServerObject& host0 = *host->world().localPlayer();
    qor::server::Fight ctx = host->simulation().fight(host->world().frame);
    host->world().giveExperience(ctx, host0, 750); // level 5 on the table
    host0.playerData->spellLevels[27] = 3;
    ServerObject& unit = *unitOf(*a);
    const int before = unit.playerData->level;
    ASSERT_LT(before, host0.playerData->level);
    ann().caughtUp = false;
    director->catchUpMember(ann(), unit);
    EXPECT_TRUE(ann().caughtUp);
    EXPECT_EQ(unit.playerData->level, host0.playerData->level);
    EXPECT_EQ(unit.playerData->spellLevels[27], 3);
    coopTurns(1);
    const std::string told =
        "4:Caught up with the party: level " + std::to_string(unit.playerData->level) + ", and the party's spells.";
    const auto n = noticesOf(*a);
    EXPECT_EQ(std::count(n.begin(), n.end(), told), 1);
    EXPECT_TRUE(logged("Ann caught up (level " + std::to_string(unit.playerData->level) + ")"));
    // Nothing more to give: nothing told.
    director->catchUpMember(ann(), unit);
    coopTurns(1);
    EXPECT_EQ(noticesOf(*a).size(), n.size());
}

TEST_F(PartySavesTest, KillsGiveTheOthersExperienceAndKnowledgeIsTheUnion) {
    party();
    TestClient& b = joinCoop(u"Bob", 1);
    arrive(b);
    coopTurns(1);
    ServerObject& hostUnit = *host->world().localPlayer();
    ServerObject& annUnit = *unitOf(*a);
    ServerObject& bobUnit = *unitOf(b);
    ServerObject* victim = host->world().spawnObject(things, "Ghoul", host->world().frame, 10, 10);
    ASSERT_TRUE(victim);
    victim->experience = 50;
    annUnit.experience = 0;
    bobUnit.experience = 60; // above the victim's: nothing
    qor::server::Fight ctx = host->simulation().fight(host->world().frame);
    director->killRewarded(ctx, *victim, hostUnit);
    EXPECT_FLOAT_EQ(annUnit.experience, 1.5f);
    EXPECT_FLOAT_EQ(bobUnit.experience, 60.0f);

    // Spell 27 at 3 and 2 among the others gives 3; a Warrior without an
    // ability table gets no spells, but the abilities.
    hostUnit.playerData->spellLevels[27] = 3;
    bobUnit.playerData->spellLevels[27] = 2;
    annUnit.playerData->spellLevels[27] = 0;
    director->catchUpKnowledge(annUnit);
    EXPECT_EQ(annUnit.playerData->spellLevels[27], 3);
    annUnit.playerData->characterClass = 0;
    annUnit.playerData->spellLevels[27] = 0;
    bobUnit.playerData->guideEntries[4] = 1;
    director->catchUpKnowledge(annUnit);
    EXPECT_EQ(annUnit.playerData->spellLevels[27], 0);
    EXPECT_EQ(annUnit.playerData->guideEntries[4], 1);
}

TEST_F(PartySavesTest, ASavedGameRestoresTheParty) {
    party();
    ServerObject& unit = *unitOf(*a);
    unit.experience = 250;
    const float savedX = unit.x, savedY = unit.y;
    ASSERT_FALSE(director->saveCharacter(ann(), unit).empty());
    ASSERT_TRUE(director->writePartyRoll());
    // The game goes on; then a saved game is loaded and the map loads.
    unit.experience = 7;
    host->world().teleportObject(unit, host->world().frame, savedX + 200, savedY);
    director->markGameLoaded();
    director->mapLoaded(host->simulation());
    EXPECT_EQ(unit.experience, 250.0f);
    EXPECT_TRUE(ann().characterHeld);
    EXPECT_LE(std::hypot(unit.x - savedX, unit.y - savedY), 50.5f);
    // Only once: the next load restores nothing.
    unit.experience = 9;
    director->mapLoaded(host->simulation());
    EXPECT_EQ(unit.experience, 9.0f);
}

} // namespace
} // namespace qor::coop::test
