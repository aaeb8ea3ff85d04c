// Random casts of every spell id, level and kind of target through the cast
// switch, then the lasting pass for 600 frames: nothing crashes, no record
// ends twice or comes back once it left the list, and every position stays
// finite.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/spell_cast.h"
#include "server/world/fight.h"

#include "qor/core/random.h"
#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb propertyThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 80", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Zombie", "MONSTER", {"HEALTH = 40", "EXTENT = CIRCLE 10", "SUBCLASS = UNDEAD"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "MASS = 3"});
    b.addTypeOfClass("Magic", "MISSILE", {"SPEED = 10", "EXTENT = CENTER"});
    b.addTypeOfClass("Pixie", "MISSILE", {"SPEED = 6", "EXTENT = CENTER", "UPDATE = PixieUpdate"});
    b.addTypeOfClass("MagicMissile", "MISSILE", {"SPEED = 8", "EXTENT = CENTER", "UPDATE = MagicMissileUpdate"});
    for (std::uint32_t id = 1; id <= 136; ++id)
        b.addSpell(id, 5);
    return b.parsed();
}

// Counts each record's end effects.
class CountingSeams : public SeamOverrides {
public:
    std::map<std::uint32_t, int> ended;
    void lastingEnd(Fight& fight, DurationSpell& record) override {
        ++ended[record.id];
        LastingRules::lastingEnd(fight, record);
    }
};

TEST(SpellsPropertyTest, RandomCastsAndSixHundredLastingFramesStaySound) {
    const qor::things::ThingDb things = propertyThings();
    const qor::things::GameData rules{"SummonDuration = 10;\nLightningRange = 200;\nMaxTrapCount = 3;\n"};
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        CountingSeams seams;
        Simulation sim{things, testOptions(1, &seams)};
        World& w = *sim.world;
        w.seams = &seams;
        w.gameData = &rules;
        std::minstd_rand draw(seed);
        std::vector<std::uint32_t> ids;
        const char* types[] = {"Hero", "Hero", "Ogre", "Zombie", "Crate", "Ogre"};
        for (std::size_t i = 0; i < 12; ++i) {
            ServerObject* o = w.createObject(things, types[i % 6], static_cast<float>(300 + 40 * (i % 4)),
                                             static_cast<float>(300 + 50 * (i / 4)));
            ASSERT_NE(o, nullptr);
            if (o->hasClass(PLAYER)) {
                PlayerData& pd = o->playerData.make();
                pd.characterClass = static_cast<std::uint8_t>(i % 3);
                pd.mana = pd.maxMana = 200;
                pd.spellLevels.fill(3);
                ++w.playerListRevision;
            }
            o->team = static_cast<std::uint8_t>(i % 3);
            ids.push_back(o->id);
        }
        std::set<std::uint32_t> left; // record ids that were listed and are gone
        std::set<std::uint32_t> listedBefore;
        for (std::uint32_t frame = 1; frame <= 600; ++frame) {
            w.frame = frame;
            w.updateGrid();
            Fight f = sim.fight(frame);
            if (frame % 3 == 1) {
                ServerObject* caster = w.objectById(ids[static_cast<std::size_t>(qor::uniformInt(draw, 0, 11))]);
                if (caster && !caster->deleted) {
                    const auto spell = static_cast<std::uint32_t>(qor::uniformInt(draw, 0, 140));
                    const int level = qor::uniformInt(draw, -1, 7);
                    const int kind = qor::uniformInt(draw, 0, 3);
                    ServerObject* target = nullptr;
                    if (kind <= 1)
                        target = w.objectById(ids[static_cast<std::size_t>(qor::uniformInt(draw, 0, 11))]);
                    if (kind == 2) {
                        // A target that is on its way out of the world.
                        target = w.objectById(ids[static_cast<std::size_t>(qor::uniformInt(draw, 0, 11))]);
                        if (target && target != caster && !target->hasClass(PLAYER))
                            w.deleteObject(*target);
                    }
                    const float x = static_cast<float>(qor::uniformInt(draw, 0, 1000));
                    const float y = static_cast<float>(qor::uniformInt(draw, 0, 1000));
                    Spells::cast(f, spell, *caster, target, level, caster, x, y, nullptr);
                }
            }
            w.seams->lasting->lastingPass(f);
            w.removeDeletedObjects(nullptr);
            std::set<std::uint32_t> listed;
            for (const DurationSpell& r : w.lastingSpells.records)
                listed.insert(r.id);
            for (std::uint32_t id : listed)
                ASSERT_EQ(left.count(id), 0u) << "record " << id << " came back, seed " << seed;
            for (std::uint32_t id : listedBefore)
                if (!listed.count(id))
                    left.insert(id);
            listedBefore = listed;
            for (const auto& [id, o] : w.objects)
                ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) && std::isfinite(o.vy))
                    << "object " << id << " at frame " << frame << ", seed " << seed;
        }
        // The draws must have started lasting spells, or the test shows nothing.
        EXPECT_GT(left.size() + listedBefore.size(), 0u) << "seed " << seed;
        for (const auto& [id, n] : seams.ended)
            EXPECT_LE(n, 1) << "record " << id << " ended " << n << " times, seed " << seed;
    }
}

} // namespace
} // namespace qor::server
