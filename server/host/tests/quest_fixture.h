#pragma once

// A host world set up for the quest rules: the quest's own types (bosses,
// boss markers, exits, warp gates, gems, a generator), its game numbers, and
// players made straight in the world.

#include "server/host/tests/host_fixture.h"

#include "server/world/world.h"

#include <string>

namespace qor::server::test {

inline qor::things::ThingDb makeQuestThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Dodariz", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 400", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                      "UPDATE = MonsterUpdate"});
    b.addTypeOfClass("Necromancer", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 200", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("GhoulGenerator", "MONSTERGENERATOR", {"HEALTH = 300", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("ZombieGenerator", "MONSTERGENERATOR", {"HEALTH = 300", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Zombie", "MONSTER", {"HEALTH = 40", "EXTENT = CIRCLE 8"});
    b.addType("DodarizMarker", {"FLAGS = NO_COLLIDE"});
    b.addType("NecromancerMarker", {"FLAGS = NO_COLLIDE"});
    b.addType("RewardMarker", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Ankh", "OBSTACLE", {"EXTENT = CIRCLE 6"});
    b.addTypeOfClass("QuestExit", "EXIT",
                     {"SUBCLASS = QUEST_EXIT", "EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("WarpGate", "EXIT",
                     {"SUBCLASS = QUEST_WARP_EXIT", "EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Ruby", "TREASURE", {"EXTENT = CIRCLE 4", "WORTH = 100"});
    b.addTypeOfClass("Emerald", "TREASURE", {"EXTENT = CIRCLE 4", "WORTH = 60"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("GoldKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Smith", "MONSTER", {"SUBCLASS = SHOPKEEPER", "EXTENT = CIRCLE 10"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    for (std::uint32_t spell : {9u, 19u, 27u, 34u, 41u, 56u, 43u})
        b.addSpell(spell);
    return b.parsed();
}

// The host tests' game data and the quest's own numbers.
inline const std::string kQuestGameData = std::string(kHostGameData) + R"(
QuestHardcoreStage = 8
MinionsAlwaysStage = 10
WarpGateCutoffStage = 20
PlayerDifficultyDelta = 0.5
PlayerDamageCap = 3
PlayerDamageDiffInit = 1
PlayerDamageDiffCoeff = 0.1
SystemHealthCap = 4
SystemHealthDiffInit = 1
SystemHealthDiffCoeff = 0.25
GeneratorMaxHealth = 500
GeneratorMaxActiveCreaturesHigh = 100
GeneratorMaxActiveCreaturesNormal = 6
GeneratorMaxActiveCreaturesLow = 3
GeneratorMaxActiveCreaturesSingular = 1
QuestExitTimerStart = 60
QuestGameStartingExtraLives = 2
MaxExtraLives = 5
)";

class QuestTest : public HostTest {
protected:
    QuestTest() {
        things = makeQuestThings();
        gameData = qor::things::GameData{kQuestGameData};
    }
    World& w() { return host->world(); }
    Fight ctx() {
        Fight f = host->simulation().fight(w().frame);
        f.modifiers = nullptr;
        return f;
    }
    // A quest world on the host map.
    void startQuest() {
        GameHost::Options o = baseOptions();
        o.gameFlags = 0x1000;
        o.questScreens = 1; // a quest with its screens between stages
        start(o);
        w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Quest;
    }
    ServerObject& object(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    // A player unit made in the world, taking part in the quest.
    ServerObject& player(std::uint8_t slot, std::uint8_t characterClass = 0, float x = 500, float y = 500) {
        ServerObject& p = object("NewPlayer", x, y);
        p.playerData.make();
        p.playerData->slot = slot;
        p.playerData->characterClass = characterClass;
        p.playerData->questState = 1;
        p.playerData->playerName = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + slot));
        ++w().playerListRevision;
        return p;
    }
    // The messages queued for every client or one id, with a code and sub-code.
    std::vector<Bytes> queued(std::uint8_t code, int sub = -1, std::uint32_t target = 0xFFFFFFFF) {
        std::vector<Bytes> out;
        for (const auto& m : w().clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == code && (sub < 0 || (m.bytes.size() > 1 && m.bytes[1] == sub)) &&
                (target == 0xFFFFFFFF || m.target == target))
                out.push_back(m.bytes);
        return out;
    }
    std::size_t count(std::string_view type) {
        std::size_t n = 0;
        for (auto& [id, o] : w().objects)
            n += !o.deleted && atomName(o.typeAtom) == type;
        return n;
    }
    static bool informs(const std::vector<Bytes>& messages, std::string_view key) {
        for (const Bytes& m : messages)
            if (m.size() > 3 && std::string_view(reinterpret_cast<const char*>(m.data()) + 3, m.size() - 4) == key)
                return true;
        return false;
    }
};

} // namespace qor::server::test
