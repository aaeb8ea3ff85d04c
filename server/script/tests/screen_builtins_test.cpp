// The builtins on the host player's screen, speech and music, called the way
// the script machine calls them: arguments on its stack, last pushed last.

#include "server/script/screen_builtins.h"
#include "server/rules/seam_overrides.h"
#include "server/world/host_client.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/strings/string_table.h"
#include "script/vm.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;
using namespace object_class;

qor::things::ThingDb screenThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER"});
    b.addTypeOfClass("Pixie", "MISSILE", {"EXTENT = CENTER"});
    b.addTypeOfClass("ToxicCloud", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("TelekinesisHand", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 5"});
    return b.parsed();
}

class ScreenSeams : public SeamOverrides {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ended; // {object, spell}
    void endLastingOf(Fight&, ServerObject& caster, std::uint32_t spell) override {
        ended.emplace_back(caster.id, spell);
    }
};

class ScreenHost : public HostClient {
public:
    std::vector<std::string> calls;
    bool barsMoving = false;
    bool holdFade = false;
    std::function<void()> pendingFade;
    void blind() override { calls.push_back("blind"); }
    void unblind() override { calls.push_back("unblind"); }
    void fadeToBlack(int frames, bool overHud, std::function<void()> then) override {
        calls.push_back("fade " + std::to_string(frames) + (overHud ? " hud" : ""));
        if (holdFade)
            pendingFade = std::move(then);
        else
            then();
    }
    void setMapDrawn(bool on) override { calls.push_back(on ? "map on" : "map off"); }
    std::pair<bool, bool> wideScreenState() override { return {barsMoving, false}; }
    void wideScreen(bool on) override { calls.push_back(on ? "bars on" : "bars off"); }
    void playMapIntro(bool on) override { calls.push_back(on ? "intro on" : "intro off"); }
    void endGame(int ending) override { calls.push_back("end " + std::to_string(ending)); }
    void stopAllFades() override { calls.push_back("stop fades"); }
    void musicPush() override { calls.push_back("push"); }
    void musicPop() override { calls.push_back("pop"); }
    void music(int a, int b) override { calls.push_back("music " + std::to_string(a) + " " + std::to_string(b)); }
    void playVoice(std::string_view name, int volume) override {
        calls.push_back("voice " + std::string(name) + " " + std::to_string(volume));
    }
};

class ScreenBuiltinsTest : public ::testing::Test {
public:
    qor::things::ThingDb things = screenThings();
    ScreenSeams seams;
    std::unique_ptr<Simulation> sim = std::make_unique<Simulation>(things, [this] {
        Simulation::Options o;
        o.stepsPerFrame = 1;
        o.seed = 1;
        o.roundTowardZero = 1;
        o.seams = &seams;
        return o;
    }());
    qor::strings::StringTable strings;
    ScreenHost host;
    qor::script::Vm vm;
    ServerObject* hero = nullptr;

    World& w() { return *sim->world; }

    ServerObject& make(const char* type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }

    void SetUp() override {
        qor::strings::StringTable::Label said;
        said.name = "Con01:Greeting";
        said.strings.push_back({u"Welcome", "Greet01"});
        strings.labels.push_back(said);
        strings.index.emplace(strings.labels[0].name, 0);
        w().strings = &strings;
        hero = &make("Hero");
        hero->playerData.make().slot = 31;
        ++w().playerListRevision;
        w().flags |= world_flag::Solo;
        w().clientMessages.clear();
    }

    // Calls builtin `id` with these words as its arguments, first to last.
    void call(unsigned id, std::vector<std::int32_t> args) {
        vm.sp = 0;
        for (std::int32_t a : args)
            vm.push(a);
        EXPECT_EQ(screenBuiltin(w(), id, vm), 0);
        EXPECT_EQ(vm.sp, 0u) << "builtin " << id << " pushes nothing and pops its arguments";
    }
    std::int32_t text(std::string s) { return static_cast<std::int32_t>(vm.addString(std::move(s))); }

    std::vector<std::vector<std::uint8_t>> messages(std::uint8_t opcode) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sim->world->clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == opcode)
                out.push_back(m.bytes);
        return out;
    }
};

TEST_F(ScreenBuiltinsTest, TimedSpeechKeepsTheLow16BitsOfItsFrames) {
    vm.caller = hero->id;
    struct Case {
        unsigned id;
        std::int32_t amount;
        std::uint16_t frames;
    } cases[] = {{114, 2, 60}, {115, 2, 2}, {115, 65537, 1}, {114, 65536, 0}, {114, -1, 0xFFE2}};
    for (const Case& c : cases) {
        w().clientMessages.clear();
        call(c.id, {-1, text("Con01:Greeting"), c.amount});
        ASSERT_EQ(w().clientMessages.size(), 1u) << c.id << " " << c.amount;
        const auto& said = w().clientMessages[0].bytes;
        EXPECT_EQ(said[9] | (said[10] << 8), c.frames) << c.id << " " << c.amount;
    }
    // No speaker: nothing said.
    w().clientMessages.clear();
    call(114, {12345, text("Con01:Greeting"), 2});
    EXPECT_TRUE(w().clientMessages.empty());
}

TEST_F(ScreenBuiltinsTest, TheVoicePlaysOnlyInASoloGameWithAHostClient) {
    vm.caller = hero->id;
    call(114, {-1, text("Con01:Greeting"), 2}); // no host client
    w().hostClient = &host;
    call(114, {-1, text("Con01:Greeting"), 2});
    EXPECT_EQ(host.calls, std::vector<std::string>{"voice Greet01 100"});
    host.calls.clear();
    call(115, {-1, text("Unknown:Key"), 2}); // no speech file
    w().flags &= ~world_flag::Solo;
    call(115, {-1, text("Con01:Greeting"), 2});
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ScreenBuiltinsTest, WideScreenClearsMissilesOwnedCloudsAndCinematicSpells) {
    ServerObject& arrow = make("Arrow");
    ServerObject& pixie = make("Pixie");
    ServerObject& carried = make("Arrow");
    carried.holderId = hero->id;
    ServerObject& ownedCloud = make("ToxicCloud");
    ownedCloud.ownerId = hero->id;
    ServerObject& freeCloud = make("ToxicCloud");
    ServerObject& hand = make("TelekinesisHand");
    hand.flags &= ~NO_COLLIDE;
    call(137, {1});
    EXPECT_NE(arrow.deleted, 0);
    EXPECT_EQ(pixie.deleted, 0);
    EXPECT_EQ(carried.deleted, 0);
    EXPECT_NE(ownedCloud.deleted, 0);
    EXPECT_EQ(freeCloud.deleted, 0);
    EXPECT_TRUE(hand.flags & NO_COLLIDE);
    // Every loose object that is no missile and stays has its cinematic
    // spells ended, fourteen in order; the deleted cloud has none.
    const std::vector<std::uint32_t> order = {132, 56, 24, 43, 22, 31, 35, 8, 9, 4, 115, 21, 59, 75};
    std::vector<std::uint32_t> forHero, forCloud;
    for (auto [id, spell] : seams.ended) {
        if (id == hero->id)
            forHero.push_back(spell);
        EXPECT_NE(id, ownedCloud.id);
        EXPECT_NE(id, arrow.id);
    }
    EXPECT_EQ(forHero, order);
    EXPECT_EQ(seams.ended.size(), 3 * order.size()); // hero, free cloud, hand

    call(137, {0});
    EXPECT_FALSE(hand.flags & NO_COLLIDE);
}

TEST_F(ScreenBuiltinsTest, WideScreenWhileTheBarsMoveOnlyMovesTheBars) {
    ServerObject& arrow = make("Arrow");
    w().hostClient = &host;
    host.barsMoving = true;
    call(137, {1});
    EXPECT_EQ(arrow.deleted, 0);
    EXPECT_TRUE(seams.ended.empty());
    EXPECT_EQ(host.calls, std::vector<std::string>{"bars on"});
    host.barsMoving = false;
    call(137, {1});
    EXPECT_NE(arrow.deleted, 0);
}

TEST_F(ScreenBuiltinsTest, ChapterScreensPauseAndTellTheHostPlayer) {
    // Without a host client the message goes at once.
    call(176, {3});
    EXPECT_TRUE(w().flags & world_flag::Paused);
    ASSERT_EQ(messages(0xD6).size(), 1u);
    EXPECT_EQ(messages(0xD6)[0], (std::vector<std::uint8_t>{0xD6, 2, 1}));
    EXPECT_EQ(w().clientMessages.back().target, hero->id);
    w().clientMessages.clear();
    call(187, {3});
    EXPECT_EQ(messages(0xD6)[0], (std::vector<std::uint8_t>{0xD6, 2, 0}));
    // A network game plays on: a death screen there pauses nothing, since
    // nothing in a network game could lift the pause again.
    w().clientMessages.clear();
    w().flags &= ~(world_flag::Solo | world_flag::Paused);
    call(187, {1});
    EXPECT_FALSE(w().flags & world_flag::Paused);
    EXPECT_EQ(messages(0xD6)[0], (std::vector<std::uint8_t>{0xD6, 0, 0}));
    // A solo game's mode may refuse the pause; the screen still shows.
    struct NoPause : ModeHooks {
        bool mayPause(std::uint32_t) override { return false; }
    } hooks;
    w().modeHooks = &hooks;
    w().flags |= world_flag::Solo;
    w().clientMessages.clear();
    call(187, {2});
    EXPECT_FALSE(w().flags & world_flag::Paused);
    EXPECT_EQ(messages(0xD6).size(), 1u);
    w().modeHooks = nullptr;
}

TEST_F(ScreenBuiltinsTest, StartupScreenTakesKeysAndChapterJournalEntries) {
    ServerObject& key = make("SilverKey");
    ServerObject& apple = make("Apple");
    hero->inventory = {key.id, apple.id};
    key.holderId = apple.holderId = hero->id;
    w().journalAdd(*hero, "Quest", 2);
    w().journalAdd(*hero, "Note", 1);
    call(176, {1});
    EXPECT_NE(key.deleted, 0);
    EXPECT_EQ(hero->inventory, std::vector<std::uint32_t>{apple.id});
    ASSERT_EQ(hero->playerData->journal.size(), 1u);
    EXPECT_EQ(messages(0xD6)[0], (std::vector<std::uint8_t>{0xD6, 0, 1}));
}

TEST_F(ScreenBuiltinsTest, TheChapterScreenWaitsForTheFadeOnTheHostThread) {
    w().hostClient = &host;
    host.holdFade = true;
    call(187, {2});
    EXPECT_EQ(host.calls, std::vector<std::string>{"fade 25 hud"});
    EXPECT_TRUE(messages(0xD6).empty());
    // The fade finishes (on any thread): nothing happens until the next frame.
    host.pendingFade();
    EXPECT_TRUE(messages(0xD6).empty());
    sim->step();
    EXPECT_EQ(messages(0xD6).size(), 1u);
    EXPECT_EQ(host.calls.back(), "map off");
    sim->step();
    EXPECT_EQ(messages(0xD6).size(), 1u); // once

    // A fade that ends after its world is gone does nothing.
    call(187, {2});
    std::function<void()> late = std::move(host.pendingFade);
    w().hostClient = nullptr;
    sim.reset();
    late();
}

TEST_F(ScreenBuiltinsTest, MusicGoesToTheHostClientAloneOrToEveryClient) {
    w().hostClient = &host;
    call(202, {});
    call(203, {});
    call(204, {});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"push", "pop", "music 0 0"}));
    EXPECT_TRUE(w().clientMessages.empty());
    w().flags &= ~world_flag::Solo;
    call(202, {});
    call(203, {});
    call(204, {});
    ASSERT_EQ(w().clientMessages.size(), 3u);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xE6, 0, 0}));
    EXPECT_EQ(w().clientMessages[1].bytes, (std::vector<std::uint8_t>{0xE7, 0, 0}));
    EXPECT_EQ(w().clientMessages[2].bytes, (std::vector<std::uint8_t>{0xE5, 0, 0}));
    for (const auto& m : w().clientMessages)
        EXPECT_EQ(m.target, 0u);
}

TEST_F(ScreenBuiltinsTest, ScreenOperationsReachTheHostClientWhenThereIsOne) {
    for (unsigned id : {135u, 136u, 196u, 208u})
        call(id, {});
    call(207, {3});
    EXPECT_TRUE(host.calls.empty());
    w().hostClient = &host;
    w().setPaused(true, 4);
    for (unsigned id : {135u, 136u, 196u, 208u})
        call(id, {});
    call(207, {3});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"unblind", "blind", "stop fades", "intro on", "end 3"}));
    EXPECT_FALSE(w().flags & world_flag::Paused);
}

} // namespace
} // namespace qor::server
