#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/lasting_spells.h"
#include "server/world/player_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;

constexpr std::uint32_t Lightning = 24;
constexpr std::uint32_t ChainLightning = 43;
constexpr std::uint32_t Plasma = 59;
constexpr std::uint32_t Shield = 51;
constexpr std::uint32_t GreaterHeal = 35;
constexpr std::uint32_t ChannelLife = 8;
constexpr std::uint32_t SummonBat = 75;
constexpr std::uint32_t SummonWolf = 80;
constexpr std::uint32_t Moonglow = 54;

qor::things::ThingDb lastingThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addType("Glyph");
    b.addType("Staff");
    for (std::uint32_t id : {Lightning, ChainLightning, Plasma, Shield, GreaterHeal, SummonBat, SummonWolf, Moonglow})
        b.addSpell(id, 10);
    b.addSpell(ChannelLife, 10).flags = 0x20;
    return b.parsed();
}

// Records the per-spell operations; each may be given its own behaviour.
class LastingSeams : public SeamOverrides {
public:
    std::vector<std::string> calls;
    std::function<int(Fight&, DurationSpell&)> onBegin, onFrame;
    std::function<void(Fight&, DurationSpell&)> onEnd;

    int lastingBegin(Fight& f, DurationSpell& r) override {
        calls.push_back("begin " + std::to_string(r.id));
        return onBegin ? onBegin(f, r) : 0;
    }
    int lastingFrame(Fight& f, DurationSpell& r) override {
        calls.push_back("frame " + std::to_string(r.id));
        return onFrame ? onFrame(f, r) : 0;
    }
    void lastingEnd(Fight& f, DurationSpell& r) override {
        calls.push_back("end " + std::to_string(r.id));
        if (onEnd)
            onEnd(f, r);
    }
    std::size_t count(const std::string& what) const {
        std::size_t n = 0;
        for (const std::string& c : calls)
            n += c == what;
        return n;
    }
};

// Removes a listed record as the frame pass and a start remove it: through
// its place in the list.
void removeListed(Fight& fight, DurationSpell& record) {
    auto& records = fight.world.lastingSpells.records;
    const auto at = std::find_if(records.begin(), records.end(), [&](const DurationSpell& r) { return &r == &record; });
    ASSERT_NE(at, records.end());
    Spells::removeLasting(fight, at);
}

class LastingSpellsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = lastingThings();
    LastingSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    LastingSpellList& list() { return w().lastingSpells; }

    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
    ServerObject& make(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().spawnObject(things, type, 0, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player() {
        ServerObject& p = make("Hero");
        p.playerData.make();
        return p;
    }
    bool start(std::uint32_t spell, ServerObject* caster, ServerObject* target = nullptr, std::uint32_t duration = 0,
               ServerObject* source = nullptr) {
        Fight f = fight();
        return Spells::startLasting(f, spell, caster, caster, source ? source : caster, target, 0, 0, 2, duration,
                                    false);
    }
    void pass() {
        Fight f = fight();
        Spells::runLasting(f);
    }
    void advance(std::uint32_t frames) { w().frame += frames; }
    // The spell-state reports sent to an object, as {spell, state}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reports(const ServerObject& p) const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (m.target == p.id && m.bytes.size() == 6 && m.bytes[0] == 0xDF)
                out.emplace_back(m.bytes[1] | m.bytes[2] << 8, m.bytes[5]);
        return out;
    }
    std::size_t messages(std::uint8_t opcode) const {
        std::size_t n = 0;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            n += !m.bytes.empty() && m.bytes[0] == opcode;
        return n;
    }
};

TEST_F(LastingSpellsTest, StartMakesARecordAtTheFront) {
    w().frame = 100;
    ServerObject& caster = player();
    ServerObject& target = make("Ghoul", 600, 500);
    ASSERT_TRUE(start(Lightning, &caster, &target, 30));
    ASSERT_TRUE(start(GreaterHeal, &caster, &target));
    ASSERT_EQ(list().count(), 2u);
    const DurationSpell& newest = list().records.front();
    EXPECT_EQ(newest.id, 2u);
    EXPECT_EQ(newest.spell, GreaterHeal);
    EXPECT_EQ(newest.casterId, caster.id);
    EXPECT_EQ(newest.targetId, target.id);
    EXPECT_EQ(newest.fromX, 500.0f);
    EXPECT_EQ(newest.startFrame, 100u);
    EXPECT_EQ(newest.endFrame, 100u);
    EXPECT_EQ(list().records.back().endFrame, 130u);
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"begin 1", "begin 2"}));
}

TEST_F(LastingSpellsTest, ChainLightningAndPlasmaAreNotRestarted) {
    ServerObject& caster = player();
    for (std::uint32_t spell : {ChainLightning, Plasma}) {
        ASSERT_TRUE(start(spell, &caster, nullptr, 30));
        const std::size_t before = list().count();
        const std::size_t events = w().soundEvents.size();
        EXPECT_TRUE(start(spell, &caster, nullptr, 30)) << spell;
        EXPECT_EQ(list().count(), before) << spell;
        EXPECT_EQ(w().soundEvents.size(), events) << spell;
        EXPECT_FALSE(list().records.front().ended) << spell;
    }
    // Lightning is restarted: the old record is stopped and removed at once.
    ASSERT_TRUE(start(Lightning, &caster));
    const std::uint32_t first = list().records.front().id;
    ASSERT_TRUE(start(Lightning, &caster));
    EXPECT_EQ(list().records.front().spell, Lightning);
    EXPECT_EQ(list().find(first), nullptr);
    EXPECT_EQ(seams.count("end " + std::to_string(first)), 1u);
}

TEST_F(LastingSpellsTest, ANewSummonEndsTheOldOne) {
    ServerObject& caster = player();
    ServerObject& other = player();
    ASSERT_TRUE(start(SummonBat, &caster));
    ASSERT_TRUE(start(SummonBat, &other));
    ASSERT_TRUE(start(SummonWolf, &caster));
    EXPECT_EQ(seams.count("end 1"), 1u); // its cancel effects run as it leaves
    EXPECT_EQ(seams.calls.back(), "begin 3");
    EXPECT_EQ(list().find(1), nullptr);
    ASSERT_EQ(list().count(), 2u);
    EXPECT_FALSE(list().find(2)->ended); // another caster's summon goes on
    // A stopped record that no start came after waits for the frame pass.
    Fight f = fight();
    Spells::stopLasting(f, *list().find(2));
    EXPECT_EQ(seams.count("end 2"), 0u);
    pass();
    EXPECT_EQ(seams.count("end 2"), 1u);
}

TEST_F(LastingSpellsTest, TimeOutAndOwnFrameEndTheRecord) {
    ServerObject& caster = player();
    ASSERT_TRUE(start(Lightning, &caster, nullptr, 3));
    ASSERT_TRUE(start(GreaterHeal, &caster, nullptr, 0)); // no time limit
    for (int i = 0; i < 2; ++i) {
        advance(1);
        pass();
    }
    EXPECT_EQ(seams.count("frame 1"), 2u);
    advance(1); // the third frame: timed out, its frame does not run
    pass();
    EXPECT_EQ(seams.count("frame 1"), 2u);
    EXPECT_TRUE(list().find(1)->ended);
    advance(1);
    pass();
    EXPECT_EQ(list().find(1), nullptr);
    EXPECT_EQ(seams.count("end 1"), 1u);
    // Without a limit only its own frame ends it.
    for (int i = 0; i < 100; ++i) {
        advance(1);
        pass();
    }
    EXPECT_FALSE(list().find(2)->ended);
    seams.onFrame = [](Fight&, DurationSpell& r) { return r.id == 2 ? 1 : 0; };
    advance(1);
    pass();
    EXPECT_TRUE(list().find(2)->ended);
}

TEST_F(LastingSpellsTest, LostCasterStopsAllButGlyphSpells) {
    ServerObject& caster = player();
    ServerObject& glyph = make("Glyph");
    ASSERT_TRUE(start(Lightning, &caster));
    ASSERT_TRUE(start(GreaterHeal, &caster, nullptr, 0, &glyph));
    EXPECT_EQ(list().find(2)->fromGlyph, 1);
    EXPECT_EQ(list().find(2)->glyphId, glyph.id);
    caster.flags |= DEAD;
    pass();
    EXPECT_TRUE(list().find(1)->ended);
    EXPECT_FALSE(list().find(2)->ended);
    EXPECT_EQ(list().find(2)->casterId, 0u);
    EXPECT_EQ(seams.count("frame 2"), 1u);
}

TEST_F(LastingSpellsTest, StartRefusals) {
    ServerObject& caster = player();
    ServerObject& staff = make("Staff");
    caster.flags |= DEAD;
    EXPECT_FALSE(start(Lightning, &caster, nullptr, 0, &staff));
    EXPECT_EQ(list().count(), 0u);
    caster.flags &= ~DEAD;
    seams.onBegin = [](Fight&, DurationSpell&) { return 1; };
    EXPECT_FALSE(start(Lightning, &caster));
    ASSERT_EQ(list().count(), 1u);
    EXPECT_TRUE(list().records.front().ended);
    pass();
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(seams.count("end 1"), 1u);
}

TEST_F(LastingSpellsTest, StoppingTwiceReportsTwiceAndEndsOnce) {
    ServerObject& caster = player();
    ServerObject& target = make("Ghoul", 600, 500);
    ASSERT_TRUE(start(Lightning, &caster, &target));
    ASSERT_TRUE(start(ChainLightning, &caster));
    list().find(2)->bolts = {{caster.id, target.id}};
    Fight f = fight();
    for (int i = 0; i < 2; ++i) {
        Spells::stopLasting(f, *list().find(1));
        Spells::stopLasting(f, *list().find(2));
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{
        {Lightning, 15}, {ChainLightning, 0}, {Lightning, 15}, {ChainLightning, 0}};
    EXPECT_EQ(reports(caster), expected);
    // Lightning's off effect (kind 11) and the bolt's (kind 10), twice each.
    std::vector<std::uint8_t> kinds;
    for (const OutgoingMessage& m : w().clientMessages)
        if (m.bytes.size() == 7 && m.bytes[0] == 0x9E)
            kinds.push_back(m.bytes[1]);
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{11, 10, 11, 10}));
    pass();
    pass();
    EXPECT_EQ(seams.count("end 1"), 1u);
    EXPECT_EQ(seams.count("end 2"), 1u);
    EXPECT_EQ(list().count(), 0u);
}

TEST_F(LastingSpellsTest, RemovalDuringItsOwnFrameWaitsForTheFrame) {
    ServerObject& caster = player();
    ASSERT_TRUE(start(Lightning, &caster));
    bool listedDuringFrame = false;
    seams.onFrame = [&](Fight& f, DurationSpell& r) {
        Spells::stopLasting(f, r);
        removeListed(f, r);
        listedDuringFrame = f.world.lastingSpells.find(r.id) == &r && r.removePending;
        r.value = 77; // the record is still valid storage
        return 0;
    };
    pass();
    EXPECT_TRUE(listedDuringFrame);
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(seams.count("end 1"), 1u);
}

TEST_F(LastingSpellsTest, AFrameMayEndAndRemoveItsNeighbours) {
    ServerObject& caster = player();
    ServerObject& other = make("Ghoul");
    ASSERT_TRUE(start(Lightning, &other));
    ASSERT_TRUE(start(GreaterHeal, &caster));
    ASSERT_TRUE(start(Moonglow, &caster));
    // The middle record's frame stops and removes the one after it and starts a new one.
    seams.onFrame = [&](Fight& f, DurationSpell& r) {
        if (r.id == 2) {
            DurationSpell* next = f.world.lastingSpells.find(1);
            Spells::stopLasting(f, *next);
            removeListed(f, *next);
            Spells::startLasting(f, Plasma, &caster, &caster, &caster, nullptr, 0, 0, 1, 0, false);
        }
        return 0;
    };
    pass();
    EXPECT_EQ(list().find(1), nullptr);
    EXPECT_EQ(seams.count("frame 1"), 0u);
    EXPECT_EQ(seams.count("frame 4"), 0u); // a record started during the pass waits for the next
    ASSERT_EQ(list().count(), 3u);
    EXPECT_EQ(list().records.front().id, 4u);
}

TEST_F(LastingSpellsTest, EndEffectsRemovingTheNextRecordKeepThePassSound) {
    ServerObject& caster = player();
    ASSERT_TRUE(start(Lightning, &caster));
    ASSERT_TRUE(start(GreaterHeal, &caster));
    Fight f = fight();
    Spells::stopLasting(f, *list().find(2));
    Spells::stopLasting(f, *list().find(1));
    // The front record's end effects remove the record behind it.
    seams.onEnd = [&](Fight& ff, DurationSpell& r) {
        if (r.id == 2)
            removeListed(ff, *ff.world.lastingSpells.find(1));
    };
    pass();
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(seams.count("end 1"), 1u);
    EXPECT_EQ(seams.count("end 2"), 1u);
}

TEST_F(LastingSpellsTest, CasterWideStops) {
    ServerObject& caster = player();
    ServerObject& other = player();
    ASSERT_TRUE(start(Lightning, &caster));
    ASSERT_TRUE(start(SummonBat, &caster));
    ASSERT_TRUE(start(ChannelLife, &caster));
    ASSERT_TRUE(start(Lightning, &other));
    Fight f = fight();
    Spells::stopChannelling(f, caster);
    EXPECT_TRUE(list().find(1)->ended);
    EXPECT_FALSE(list().find(2)->ended);
    EXPECT_TRUE(list().find(3)->ended);
    EXPECT_FALSE(list().find(4)->ended);
    Spells::endLastingOf(f, SummonWolf, caster); // any summon counts for any summon
    EXPECT_TRUE(list().find(2)->ended);
    w().seams->lasting->stopLastingSpells(f, other, 0);
    EXPECT_TRUE(list().find(4)->ended);
}

TEST_F(LastingSpellsTest, OffensiveSpellsOfOneObjectEnd) {
    ServerObject& caster = player();
    ASSERT_TRUE(start(ChannelLife, &caster));
    ASSERT_TRUE(start(GreaterHeal, &caster));
    Fight f = fight();
    Spells::endOffensiveLasting(f, caster);
    EXPECT_TRUE(list().find(1)->ended);
    EXPECT_FALSE(list().find(2)->ended);
}

TEST_F(LastingSpellsTest, ShieldStrengthSeams) {
    ServerObject& target = make("Ghoul");
    ASSERT_TRUE(start(Shield, &target, &target));
    list().records.front().value = 30;
    Fight f = fight();
    std::uint32_t remaining = 0;
    ASSERT_TRUE(w().seams->lasting->lastingShield(w(), target.id, remaining));
    EXPECT_EQ(remaining, 30u);
    EXPECT_TRUE(w().seams->lasting->drainShieldSpell(f, target, 12));
    EXPECT_EQ(list().records.front().value, 18);
    EXPECT_FALSE(list().records.front().ended);
    w().seams->lasting->setLastingShield(w(), target.id, 5);
    EXPECT_TRUE(w().seams->lasting->drainShieldSpell(f, target, 12));
    EXPECT_EQ(list().records.front().value, 0);
    EXPECT_TRUE(list().records.front().ended);
    EXPECT_FALSE(w().seams->lasting->drainShieldSpell(f, target, 1));
    EXPECT_FALSE(w().seams->lasting->lastingShield(w(), target.id + 1, remaining));
    // The turn-undead objects ask whether their spell is ending.
    EXPECT_TRUE(w().seams->lasting->lastingSpellEnding(w(), list().records.front().id));
    EXPECT_FALSE(w().seams->lasting->lastingSpellEnding(w(), 999));
}

TEST_F(LastingSpellsTest, PlayersSpellsCarryIntoTheNextWorld) {
    ServerObject& caster = player();
    ServerObject& creature = make("Ghoul");
    ServerObject& target = make("Ghoul", 700, 500);
    ASSERT_TRUE(start(ChainLightning, &caster, &target, 30));
    list().records.front().bolts = {{caster.id, target.id}, {target.id, 12345}};
    list().records.front().previousBolts = {{1, 2}};
    ASSERT_TRUE(start(Lightning, &creature));
    World next;
    const IdMap ids{{caster.id, 20000}, {target.id, 20001}};
    w().seams->lasting->carryLastingSpells(w(), next, ids);
    ASSERT_EQ(next.lastingSpells.count(), 1u);
    const DurationSpell& copy = next.lastingSpells.records.front();
    EXPECT_EQ(copy.spell, ChainLightning);
    EXPECT_EQ(copy.casterId, 20000u);
    EXPECT_EQ(copy.ownerId, 20000u);
    EXPECT_EQ(copy.targetId, 20001u);
    EXPECT_EQ(copy.bolts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{20000, 20001}, {20001, 0}}));
    EXPECT_TRUE(copy.previousBolts.empty());
    EXPECT_EQ(next.lastingSpells.counter, 2u);
}

TEST_F(LastingSpellsTest, SummonIdsWrapAfter64999) {
    list().summonCounter = 64998;
    EXPECT_EQ(list().nextSummonId(), 64998);
    EXPECT_EQ(list().nextSummonId(), 64999);
    EXPECT_EQ(list().nextSummonId(), 0);
    EXPECT_EQ(list().nextSummonId(), 1);
}

TEST_F(LastingSpellsTest, TheFramePassIsTheLastingPassSeam) {
    ServerObject& caster = player();
    ASSERT_TRUE(start(Lightning, &caster, nullptr, 2));
    for (int i = 0; i < 3; ++i) {
        advance(1);
        Fight f = fight();
        w().seams->lasting->lastingPass(f);
    }
    EXPECT_EQ(seams.count("frame 1"), 1u);
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(seams.count("end 1"), 1u);
    EXPECT_EQ(messages(0xDF), 1u);
}

} // namespace
} // namespace qor::server
