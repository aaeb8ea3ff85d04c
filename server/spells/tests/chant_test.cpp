#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/chants.h"
#include "server/spells/spell_requests.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using qor::things::Phoneme;
using test::testOptions;

constexpr std::uint32_t Burst = 27;     // four gestures
constexpr std::uint32_t Spark = 25;     // two gestures
constexpr std::uint32_t Curse = 70;     // hostile
constexpr std::uint32_t Quiet = 71;     // reports no completion
constexpr std::uint32_t WandSpell = 72; // no gestures of its own

qor::things::ThingDb chantThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Wand", "WAND", {"EXTENT = CIRCLE 5"});
    qor::things::SpellRecord& burst = b.addSpell(Burst, 30);
    burst.flags = 0x1000000;
    burst.phonemes = {Phoneme::Up, Phoneme::Up, Phoneme::Down, Phoneme::Left};
    qor::things::SpellRecord& spark = b.addSpell(Spark, 10);
    spark.flags = 0x1000000;
    spark.phonemes = {Phoneme::Right, Phoneme::Left};
    qor::things::SpellRecord& curse = b.addSpell(Curse, 5);
    curse.flags = 0x1000000 | 0x20;
    curse.phonemes = {Phoneme::DownLeft};
    qor::things::SpellRecord& quiet = b.addSpell(Quiet, 5);
    quiet.flags = 0x1000000 | 0x100000;
    quiet.phonemes = {Phoneme::UpRight};
    b.addSpell(WandSpell, 0).flags = 0x1000000;
    qor::things::SpellRecord& glyph = b.addSpell(spellGlyph, 5);
    glyph.flags = 0x1000000;
    glyph.phonemes = {Phoneme::DownRight, Phoneme::UpLeft};
    return b.parsed();
}

struct Cast {
    std::uint32_t spell = 0;
    std::uint32_t caster = 0;
    std::uint32_t target = 0;
    std::uint8_t level = 0;
    float x = 0, y = 0;
    std::uint32_t frame = 0;
    std::vector<std::uint32_t> queued; // the caster's paid trap spells at the cast
};

class CastRecorder : public SeamOverrides {
public:
    std::vector<Cast> casts;
    std::vector<std::string> order;
    bool answer = true;
    void lastingPass(Fight&) override { order.emplace_back("lasting"); }
    bool castSpell(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint8_t level,
                   float x, float y) override {
        Cast c{spell, caster.id, target ? target->id : 0u, level, x, y, ctx.frame, {}};
        if (auto it = ctx.world.spellCasters.find(caster.id); it != ctx.world.spellCasters.end())
            c.queued.assign(it->second.queuedSpells.begin(), it->second.queuedSpells.begin() + it->second.queuedCount);
        casts.push_back(c);
        order.emplace_back("cast");
        return answer;
    }
    // A unit's own cast is recorded as a cast at level 0 (its own level).
    bool castByUnit(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                    SpellCost*) override {
        return castSpell(ctx, spell, caster, target, 0, x, y);
    }
};

class CostHooks : public ModeHooks {
public:
    std::optional<CastCost> answer;
    std::vector<std::pair<std::uint32_t, std::size_t>> told; // {spell, objects made}
    std::optional<CastCost> castCost(World&, ServerObject&, std::uint32_t, std::uint32_t, bool) override {
        return answer;
    }
    void spellCast(World&, ServerObject&, std::uint32_t spell, ServerObject*, float, float,
                   std::span<const std::uint32_t> created) override {
        told.emplace_back(spell, created.size());
    }
};

class ChantTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = chantThings();
    CastRecorder seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{"MaxTrapCount = 3;\n"};
    void SetUp() override { w().gameData = &rules; }

    ServerObject& player(std::uint8_t cls = 1, std::uint16_t mana = 200) {
        ServerObject& p = *w().spawnObject(things, "Hero", 1, 500, 500);
        PlayerData& d = p.playerData.make();
        ++w().playerListRevision;
        d.characterClass = cls;
        d.mana = mana;
        d.maxMana = 250;
        d.spellLevels.fill(2);
        d.cursorX = 640;
        d.cursorY = 480;
        p.health = p.maxHealth = 100;
        return p;
    }
    ServerObject& ghoul(float x = 560, float y = 500) { return *w().spawnObject(things, "Ghoul", 1, x, y); }

    // A request at the world's current frame.
    void request(ServerObject& p, std::array<std::uint32_t, 5> spells, std::uint8_t self = 0) {
        Spells::trySpell(w(), p, spells, self);
    }
    // Runs the chant step for frames [from, to).
    void chantFrames(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t f = from; f < to; ++f) {
            w().frame = f;
            Fight ctx = sim.fight(f);
            Spells::chantFrame(ctx);
        }
    }
    std::vector<std::vector<std::uint8_t>> messagesTo(const ServerObject& p, std::uint8_t code) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (m.target == p.id && !m.bytes.empty() && m.bytes[0] == code)
                out.push_back(m.bytes);
        return out;
    }
    std::vector<std::uint32_t> results(const ServerObject& p) const {
        std::vector<std::uint32_t> codes;
        for (const auto& b : messagesTo(p, 0xA9))
            if (b.size() == 6 && b[1] == 0)
                codes.push_back(b[2] | b[3] << 8 | b[4] << 16 | std::uint32_t(b[5]) << 24);
        return codes;
    }
    // Whether the player was told a text (the key stands for itself without a string table).
    bool told(const ServerObject& p, std::string_view key) const {
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (m.target == p.id &&
                std::search(m.bytes.begin(), m.bytes.end(), key.begin(), key.end()) != m.bytes.end())
                return true;
        return false;
    }
    std::size_t soundsAt(const ServerObject& p, std::uint32_t sound) const {
        return static_cast<std::size_t>(
            std::count_if(w().soundEvents.begin(), w().soundEvents.end(),
                          [&](const SoundEvent& e) { return e.sound == sound && e.objectId == p.id; }));
    }
    World& w() const { return *sim.world; }
};

TEST_F(ChantTest, GesturesEveryThreeFramesThenTheCast) {
    ServerObject& p = player();
    ServerObject& other = player(1);
    w().frame = 100;
    request(p, {Burst});
    ASSERT_EQ(w().castingPlayers, std::vector<std::uint32_t>{p.id});
    chantFrames(100, 112);
    EXPECT_TRUE(seams.casts.empty());
    // One start report, four gestures heard by the other player alone.
    EXPECT_EQ(messagesTo(p, 0x70), (std::vector<std::vector<std::uint8_t>>{{0x70, Burst}}));
    std::vector<std::uint32_t> heard;
    for (const SoundEvent& e : w().soundEvents)
        if (e.objectId == p.id && e.mode == 2) {
            EXPECT_EQ(e.value, other.id);
            heard.push_back(e.sound);
        }
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{186, 186, 190, 192}));
    chantFrames(112, 113);
    ASSERT_EQ(seams.casts.size(), 1u);
    const Cast& c = seams.casts[0];
    EXPECT_EQ(c.spell, Burst);
    EXPECT_EQ(c.caster, p.id);
    EXPECT_EQ(c.level, 0);
    EXPECT_EQ(c.frame, 112u);
    EXPECT_EQ(c.x, 640);
    EXPECT_EQ(c.y, 480);
    EXPECT_EQ(p.playerData->mana, 170);
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(messagesTo(p, 0xDF), (std::vector<std::vector<std::uint8_t>>{{0xDF, Burst, 0, 0, 0, 15}}));
    EXPECT_EQ(messagesTo(p, 0xA9).back(), (std::vector<std::uint8_t>{0xA9, 1, Burst, 0, 0, 0}));
    // The chant is over: a new request may begin.
    EXPECT_TRUE(w().castingPlayers.empty());
    EXPECT_FALSE(w().spellCasters[p.id].queue.active);
    w().frame = 200;
    request(p, {Spark});
    EXPECT_EQ(w().castingPlayers, std::vector<std::uint32_t>{p.id});
}

TEST_F(ChantTest, VoicesOffByTheWorldsOptions) {
    ServerObject& p = player();
    player(1);
    struct Case {
        std::uint8_t a, b;
        bool heard;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{1, 1, true}, Case{0, 1, true}}) {
        w().soundEvents.clear();
        w().phonemeOptionA = c.a;
        w().phonemeOptionB = c.b;
        w().frame = 1000u * (c.a * 2u + c.b + 1u);
        request(p, {Spark});
        chantFrames(w().frame, w().frame + 7);
        EXPECT_EQ(soundsAt(p, 188) + soundsAt(p, 192) > 0, c.heard) << int(c.a) << int(c.b);
    }
    EXPECT_EQ(seams.casts.size(), 4u);
}

TEST_F(ChantTest, SelfTargetAndCursorTarget) {
    ServerObject& p = player();
    ServerObject& g = ghoul();
    p.playerData->cursorTarget = g.id;
    w().frame = 10;
    request(p, {Spark});
    chantFrames(10, 17);
    w().frame = 50;
    request(p, {Spark}, 1);
    chantFrames(50, 57);
    ASSERT_EQ(seams.casts.size(), 2u);
    EXPECT_EQ(seams.casts[0].target, g.id);
    EXPECT_EQ(seams.casts[1].target, p.id);
}

TEST_F(ChantTest, DeadOrRemovedChanterLosesTheChant) {
    for (int kind = 0; kind < 3; ++kind) {
        ServerObject& p = player();
        w().frame = 10;
        request(p, {Burst});
        chantFrames(10, 12);
        if (kind == 0)
            p.flags |= object_flag::DEAD;
        else if (kind == 1)
            p.flags |= object_flag::DESTROYED;
        else
            w().deleteObject(p);
        chantFrames(12, 30);
        EXPECT_TRUE(seams.casts.empty()) << kind;
        EXPECT_TRUE(w().castingPlayers.empty()) << kind;
        EXPECT_FALSE(w().spellCasters[p.id].queue.active);
        EXPECT_FALSE(w().spellCasters[p.id].gestures.has_value());
    }
}

TEST_F(ChantTest, GesturesOfNoSpellCostNothing) {
    ServerObject& p = player();
    Fight ctx = sim.fight(5);
    struct Case {
        std::vector<std::uint8_t> gestures;
        const char* why;
    };
    const Case cases[] = {
        {{5}, "a prefix of a spell only"},
        {{5, 5}, "leads nowhere"},
        {{9}, "no such gesture"},
    };
    for (const Case& c : cases) {
        w().clientMessages.clear();
        p.playerData->chant.emplace();
        for (std::uint8_t g : c.gestures)
            seams.addGesture(ctx, p, g);
        p.playerData->action = 2;
        seams.finishChant(ctx, p);
        EXPECT_TRUE(told(p, "plyrspel.c:SpellUnknown")) << c.why;
        EXPECT_EQ(p.playerData->action, 13) << c.why;
        EXPECT_EQ(p.playerData->mana, 200) << c.why;
        EXPECT_FALSE(p.playerData->chant.has_value());
    }
    EXPECT_TRUE(seams.casts.empty());
    // A whole sequence casts.
    p.playerData->chant.emplace();
    seams.addGesture(ctx, p, 5);
    seams.addGesture(ctx, p, 3);
    seams.finishChant(ctx, p);
    ASSERT_EQ(seams.casts.size(), 1u);
    EXPECT_EQ(seams.casts[0].spell, Spark);
}

TEST_F(ChantTest, HostileSpellAtAFriend) {
    for (const bool quest : {false, true}) {
        w().flags = quest ? world_flag::Quest : 0x2100u;
        seams.casts.clear();
        ServerObject& p = player();
        ServerObject& pet = ghoul();
        pet.ownerId = p.id;
        pet.team = p.team = 1;
        ASSERT_FALSE(w().isEnemy(p, pet));
        p.playerData->cursorTarget = pet.id;
        w().clientMessages.clear();
        Fight ctx = sim.fight(3);
        p.playerData->chant.emplace();
        seams.addGesture(ctx, p, 6);
        seams.finishChant(ctx, p);
        if (!quest) {
            EXPECT_TRUE(seams.casts.empty());
            EXPECT_EQ(p.playerData->mana, 200);
            EXPECT_TRUE(w().clientMessages.empty());
        } else {
            ASSERT_EQ(seams.casts.size(), 1u);
            EXPECT_EQ(seams.casts[0].spell, Curse);
            EXPECT_EQ(seams.casts[0].target, 0u);
            EXPECT_EQ(p.playerData->mana, 195);
        }
    }
}

TEST_F(ChantTest, RefusalsAndFailures) {
    ServerObject& p = player();
    Fight ctx = sim.fight(3);
    auto chant = [&](std::vector<std::uint8_t> gestures) {
        w().clientMessages.clear();
        p.playerData->action = 2;
        p.playerData->chant.emplace();
        for (std::uint8_t g : gestures)
            seams.addGesture(ctx, p, g);
        seams.finishChant(ctx, p);
    };
    // Not in the book.
    p.playerData->spellLevels[Spark] = 0;
    chant({5, 3});
    EXPECT_TRUE(told(p, "plyrspel.c:SpellUnknown"));
    p.playerData->spellLevels[Spark] = 1;
    // A warrior may not.
    p.playerData->characterClass = 0;
    chant({5, 3});
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{9});
    EXPECT_EQ(soundsAt(p, 231), 1u);
    EXPECT_EQ(messagesTo(p, 0xDF), (std::vector<std::vector<std::uint8_t>>{{0xDF, Spark, 0, 0, 0, 0}}));
    p.playerData->characterClass = 1;
    // Too little mana.
    p.playerData->mana = 9;
    chant({5, 3});
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{11});
    EXPECT_EQ(soundsAt(p, 232), 1u);
    EXPECT_EQ(p.playerData->mana, 9);
    EXPECT_TRUE(seams.casts.empty());
    // A failed cast gives the whole cost back, health part included.
    CostHooks hooks;
    hooks.answer = CastCost{40, 30};
    w().modeHooks = &hooks;
    p.playerData->mana = 100;
    p.health = 80;
    seams.answer = false;
    chant({5, 3});
    ASSERT_EQ(seams.casts.size(), 1u);
    EXPECT_EQ(p.playerData->mana, 100);
    EXPECT_EQ(p.health, 80);
    EXPECT_EQ(messagesTo(p, 0xDF), (std::vector<std::vector<std::uint8_t>>{{0xDF, Spark, 0, 0, 0, 0}}));
    EXPECT_TRUE(hooks.told.empty());
    // A success tells the mode, and a quiet spell reports no completion.
    seams.answer = true;
    chant({2});
    EXPECT_EQ(p.playerData->mana, 60);
    EXPECT_EQ(p.health, 50);
    EXPECT_TRUE(messagesTo(p, 0xDF).empty());
    EXPECT_EQ(hooks.told, (std::vector<std::pair<std::uint32_t, std::size_t>>{{Quiet, 0}}));
    w().modeHooks = nullptr;
}

TEST_F(ChantTest, TrapPaysEachSpellOnceAndCastsTheGlyph) {
    ServerObject& p = player();
    w().frame = 10;
    request(p, {Spark, Spark, spellGlyph});
    ASSERT_EQ(w().castingPlayers, std::vector<std::uint32_t>{p.id});
    chantFrames(10, 40);
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{6});
    ASSERT_EQ(seams.casts.size(), 1u);
    EXPECT_EQ(seams.casts[0].spell, spellGlyph);
    EXPECT_EQ(seams.casts[0].queued, std::vector<std::uint32_t>{Spark});
    EXPECT_EQ(p.playerData->mana, 200 - 10 - 5);
    EXPECT_EQ(w().spellCasters[p.id].queuedCount, 0u);
}

TEST_F(ChantTest, QueuedSpellsOldestOrNewest) {
    ServerObject& p = player();
    ServerObject& g = ghoul();
    SpellCaster& state = w().spellCasters[p.id];
    state.queuedSpells = {Burst, Spark, Curse, 0, 0};
    state.queuedCount = 3;
    p.playerData->aimX = 7;
    p.playerData->aimY = 8;
    Fight ctx = sim.fight(1);
    EXPECT_TRUE(Spells::castQueued(ctx, p, &g, true));
    EXPECT_EQ(state.queuedCount, 2u);
    EXPECT_EQ(state.queuedSpells[0], Burst);
    EXPECT_EQ(state.queuedSpells[1], Spark);
    EXPECT_TRUE(Spells::castQueued(ctx, p, nullptr, false));
    EXPECT_EQ(state.queuedCount, 1u);
    EXPECT_EQ(state.queuedSpells[0], Spark);
    ASSERT_EQ(seams.casts.size(), 2u);
    EXPECT_EQ(seams.casts[0].spell, Curse);
    EXPECT_EQ(seams.casts[0].target, g.id);
    EXPECT_EQ(seams.casts[0].x, 7);
    EXPECT_EQ(seams.casts[1].spell, Burst);
    // A refused one is still taken off, with its code; no mana is taken.
    p.enchantments |= 1u << enchant::ANTI_MAGIC;
    seams.castQueued(ctx, p, false, nullptr);
    EXPECT_EQ(state.queuedCount, 0u);
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{14});
    EXPECT_EQ(seams.casts.size(), 2u);
    EXPECT_FALSE(Spells::castQueued(ctx, p, nullptr, false));
    EXPECT_EQ(p.playerData->mana, 200);
}

TEST_F(ChantTest, WandChargesAndDelay) {
    ServerObject& p = player();
    ServerObject& wand = *w().spawnObject(things, "Wand", 1, 500, 500);
    wand.spellId = static_cast<std::int32_t>(WandSpell);
    wand.charges = 2;
    wand.maxCharges = 4;
    wand.chargeDelay = 30;
    wand.lastUse = 0;
    struct Step {
        std::uint32_t frame;
        bool castAnswer;
        bool result;
        std::uint8_t charges;
        std::uint32_t lastUse;
        std::size_t casts;
    };
    const Step steps[] = {
        {100, true, true, 1, 100, 1},  // a use
        {120, true, false, 1, 100, 1}, // within the delay
        {130, false, true, 1, 100, 2}, // the spell fails: charge and delay kept
        {131, true, true, 0, 131, 3},  // the last charge
        {200, true, false, 0, 131, 3}, // empty
    };
    for (const Step& s : steps) {
        seams.answer = s.castAnswer;
        Fight ctx = sim.fight(s.frame);
        EXPECT_EQ(Spells::castFromWand(ctx, p, wand), s.result) << s.frame;
        EXPECT_EQ(wand.charges, s.charges) << s.frame;
        EXPECT_EQ(wand.lastUse, s.lastUse) << s.frame;
        EXPECT_EQ(seams.casts.size(), s.casts) << s.frame;
    }
    EXPECT_EQ(soundsAt(p, 222), 1u);
    EXPECT_EQ(wand.chargePercent, 0);
    EXPECT_EQ(wand.chargesInUse, 1);
    EXPECT_EQ(seams.casts[0].level, 4);
    EXPECT_EQ(seams.casts[0].target, p.id); // nothing under the pointer
    EXPECT_EQ(seams.casts[0].x, 640);
    const auto reports = messagesTo(p, 0x64);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::vector<std::uint8_t>{0x64, static_cast<std::uint8_t>(wand.id),
                                                     static_cast<std::uint8_t>(wand.id >> 8), 1, 4}));
    // A lightning staff draws on no charge; a creature casts at itself.
    ServerObject& staff = *w().spawnObject(things, "Wand", 1, 500, 500);
    staff.spellId = static_cast<std::int32_t>(WandSpell);
    staff.subclasses = 1u << 18;
    staff.charges = staff.maxCharges = 5;
    ServerObject& g = ghoul(10, 20);
    Fight ctx = sim.fight(500);
    EXPECT_TRUE(Spells::castFromWand(ctx, g, staff));
    EXPECT_EQ(staff.charges, 5);
    EXPECT_EQ(staff.lastUse, 500u);
    EXPECT_EQ(seams.casts.back().target, g.id);
    EXPECT_EQ(seams.casts.back().x, 10);
}

TEST_F(ChantTest, TheWorldStepSpeaksTheChant) {
    ServerObject& p = player();
    request(p, {Burst});
    for (int i = 0; i < 30 && seams.casts.empty(); ++i)
        sim.step();
    ASSERT_EQ(seams.casts.size(), 1u);
    EXPECT_EQ(seams.casts[0].spell, Burst);
    EXPECT_EQ(messagesTo(p, 0x70).size(), 1u);
    EXPECT_TRUE(w().castingPlayers.empty());
}

TEST_F(ChantTest, ChantsBeforeTheLastingSpells) {
    ServerObject& p = player();
    w().frame = 10;
    request(p, {Spark});
    chantFrames(10, 16);
    Fight ctx = sim.fight(16);
    seams.spellsFrame(ctx);
    EXPECT_EQ(seams.order, (std::vector<std::string>{"cast", "lasting"}));
}

} // namespace
} // namespace qor::server
