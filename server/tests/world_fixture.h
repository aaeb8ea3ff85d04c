#pragma once

#include "server/motion/wall_grid.h"
#include "server/rules/seam_overrides.h"
#include "server/world/simulation.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <string>
#include <vector>

namespace qor::server::test {

// A thing database written by the project's writer and read back: a few
// types of each kind the world tests need.
inline qor::things::ThingDb makeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10", "COLLIDE = DamageCollide 10 0 DAMAGE_FLAME"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "MASS = 3"});
    b.addTypeOfClass("Arrow", "MISSILE", {"SPEED = 32", "EXTENT = CENTER"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Rat", "MONSTER", {"SUBCLASS = SMALL_MONSTER", "EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Rock", "IMMOBILE", {"MASS = 7", "FLAGS = SHADOW"});
    b.addTypeOfClass("Gold", "TREASURE", {"INIT = GoldInit"});
    b.addTypeOfClass("Skull", "OBSTACLE", {"INIT = DirectionInit 1 1"});
    b.addType("Plain");
    return b.parsed();
}

// Records the calls of the seams, in order.
class RecordingSeams : public SeamOverrides {
public:
    std::vector<std::string> calls;
    void note(const char* what) { calls.emplace_back(what); }

    void endFrame(Simulation&) override { note("endFrame"); }
    void subStep(Simulation&, std::uint32_t, std::uint32_t) override { note("subStep"); }
    void resetRound(Fight&) override { note("resetRound"); }
    void checkGameEnd(Fight&) override { note("checkGameEnd"); }
    void camperAlarm(World&, std::uint32_t&) override { note("camperAlarm"); }
    void eliminationChecks(Fight&) override { note("eliminationChecks"); }
    void questFrame(Fight&) override { note("questFrame"); }
    void itemModifierEffects(Fight&, ServerObject&) override { note("itemModifierEffects"); }
    void dropAll(Fight&, ServerObject&) override { note("dropAll"); }
    void giveStartingOutfit(Fight&, ServerObject&) override { note("giveStartingOutfit"); }
    void updatePlayer(Fight&, ServerObject&, const PlayerAnimationTable&) override { note("updatePlayer"); }
    void doorFrame(Fight&, ServerObject&) override { note("doorFrame"); }
    void aiUpdate(Fight&, ServerObject&) override { note("aiUpdate"); }
    void runUpdateHandler(Fight&, ServerObject&) override { note("runUpdateHandler"); }
    void verticalStep(Fight&, ServerObject&) override { note("verticalStep"); }
    void projectileFrame(Fight&) override { note("projectileFrame"); }
    void contactStep(Fight&, std::vector<ContactEvent>&) override { note("contactStep"); }
    void runContacts(Fight&, std::vector<ContactEvent>&) override { note("runContacts"); }
    void statusEffects(Fight&, ServerObject&) override { note("statusEffects"); }
    void updateSecretWalls(World&) override { note("updateSecretWalls"); }
    void modeRulesFrame(Fight&) override { note("modeRulesFrame"); }
    void respawnFrame(Fight&) override { note("respawnFrame"); }
    void spellsFrame(Fight&) override { note("spellsFrame"); }
    void abilitiesFrame(Fight&) override { note("abilitiesFrame"); }
    void removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids, bool flag) override {
        note("removeDeleted");
        lastRemovalList = ids ? *ids : std::vector<std::uint32_t>{};
        lastRemovalHadList = ids != nullptr;
        lastRemovalFlag = flag;
        MapRules::removeDeleted(world, rng, ids, flag);
    }
    std::vector<std::uint32_t> lastRemovalList;
    bool lastRemovalHadList = false;
    bool lastRemovalFlag = false;

    std::size_t count(const std::string& what) const {
        std::size_t n = 0;
        for (const auto& c : calls)
            n += c == what;
        return n;
    }
};

inline Simulation::Options testOptions(std::uint32_t steps = 1, WorldSeams* seams = nullptr) {
    Simulation::Options o;
    o.stepsPerFrame = steps;
    o.startEventsWithoutClient = 1;
    o.seed = 1;
    o.roundTowardZero = 1;
    o.seams = seams;
    return o;
}

} // namespace qor::server::test
