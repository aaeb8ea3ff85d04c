// Talking to creatures: dialogs set and cancelled, the window message, the
// player held while it is open, the answer, and the client's requests.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/creatures/npc_dialogs.h"
#include "server/world/script_host.h"
#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/strings/string_table.h"
#include "script/compile.h"
#include "script/script_name_tables.h"
#include "server/script/world_script.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

qor::things::ThingDb dialogThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"CREATE = MonsterCreate", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    return b.parsed();
}

using Bytes = std::vector<std::uint8_t>;

// Records the script functions the dialogs run.
class RecordingScript : public ScriptHost {
public:
    struct Call {
        std::uint32_t function, caller, trigger;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    bool callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger) override {
        calls.push_back({function, caller, trigger});
        return true;
    }
};

class SightSeams : public SeamOverrides {
public:
    bool sees = true;
    bool canSee(World&, const ServerObject&, const ServerObject&) override { return sees; }
};

class DialogTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = dialogThings();
    SightSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    std::minstd_rand rng{1};
    RecordingScript script;
    qor::strings::StringTable table;

    void SetUp() override {
        w().mapScript = &script;
        table.labels.reserve(4);
        addLine("NPC:GateKeeper", u"Gate Keeper");
        w().strings = &table;
    }
    void TearDown() override { w().mapScript = nullptr; }
    void addLine(const std::string& key, const std::u16string& text) {
        table.labels.push_back({key, {{text, {}}}});
        table.index.emplace(table.labels.back().name, static_cast<std::uint32_t>(table.labels.size() - 1));
    }
    World& w() { return *sim.world; }
    Fight ctx() { return Fight{w(), rng, 10, &things, nullptr, nullptr}; }

    ServerObject& player(float x = 100, float y = 100) {
        ServerObject* p = w().createObject(things, "Hero", x, y);
        p->playerData.make();
        return *p;
    }
    ServerObject& keeper(float x = 150, float y = 100) {
        ServerObject* c = w().createObject(things, "Ghoul", x, y);
        c->name = handlerAtom("Town_Guard:Gate_Keeper");
        return *c;
    }
    std::vector<Bytes> sent(std::uint32_t id) const {
        std::vector<Bytes> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == id && !m.bytes.empty() && m.bytes[0] == 0xD0) {
                EXPECT_EQ(m.reliable, 1);
                out.push_back(m.bytes);
            }
        return out;
    }
    static bool held(const ServerObject& o) { return o.hasFlag(object_flag::NO_UPDATE); }
    static std::string text(const Bytes& b, std::size_t at) {
        return std::string(reinterpret_cast<const char*>(&b[at]));
    }
};

TEST_F(DialogTest, WindowNamesTheKeeperHoldsThePlayerAndKeepsAYesNoAnswer) {
    ServerObject& p = player();
    ServerObject& npc = keeper();
    setDialog(npc, qor::script::dialogTypeByName("YESNO"), 7, 9);
    EXPECT_EQ(npc.stateBits & talkableBit, talkableBit);
    EXPECT_EQ(npc.resendMask, -1);

    Fight f = ctx();
    tellStory(f, &p, &npc, 0x01020304, "Con01:Greeting");
    ASSERT_EQ(sent(p.id).size(), 1u);
    const Bytes m = sent(p.id)[0];
    ASSERT_EQ(m.size(), 135u);
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(text(m, 2), "Con01:Greeting");
    const std::u16string name = u"Gate Keeper";
    for (std::size_t i = 0; i < 31; ++i) {
        const char16_t unit = i < name.size() ? name[i] : 0;
        EXPECT_EQ(m[34 + 2 * i] | (m[35 + 2 * i] << 8), unit) << i;
    }
    EXPECT_EQ(m[96], 0);
    EXPECT_EQ(m[97], 0);
    EXPECT_EQ((Bytes{m.begin() + 98, m.begin() + 102}), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(text(m, 102), "ShopKeeperPic");
    EXPECT_EQ(m[134], 1);
    EXPECT_TRUE(held(p));
    EXPECT_EQ(p.playerData->talkingTo, npc.id);

    answerDialog(f, p, 2);
    EXPECT_FALSE(held(p));
    EXPECT_EQ(p.playerData->talkingTo, 0u);
    EXPECT_EQ(sent(p.id).back(), (Bytes{0xD0, 4}));
    EXPECT_EQ(dialogAnswer(&npc), 2);
    EXPECT_EQ(script.calls, (std::vector<RecordingScript::Call>{{9, p.id, npc.id}}));

    // Other dialog types keep 0 whatever the client answers.
    setDialog(npc, qor::script::dialogTypeByName("YESNONEXT"), 7, 9);
    tellStory(f, &p, &npc, 0, "Con01:Next");
    answerDialog(f, p, 1);
    EXPECT_EQ(dialogAnswer(&npc), 0);
}

// Long keys and picture names keep to their fields: the name and the
// dialog type are never overwritten.
TEST_F(DialogTest, KeyAndPictureAreCutToTheirFields) {
    ServerObject& npc = keeper();
    setDialog(npc, 2, 1, 2);
    const std::string longKey(40, 'k');
    const std::string longPicture(40, 'p');
    setStoryPicture(npc, longPicture);
    const auto m = buildDialogMessage(w(), &npc, 0, longKey);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[2])), std::string(31, 'k'));
    EXPECT_EQ(m[33], 0);
    EXPECT_EQ(m[34], 'G') << "the name starts where the key field ends";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[102])), std::string(31, 'p'));
    EXPECT_EQ(m[133], 0);
    EXPECT_EQ(m[134], 2);

    // A picture set with a NUL keeps what comes before it; a creature with
    // no monster record shows the shopkeeper and type 0.
    setStoryPicture(npc, std::string("Horvath\0Pic", 11));
    EXPECT_EQ(npc.monsterData->dialogPicture, "Horvath");
    ServerObject* barrel = w().createObject(things, "Barrel", 0, 0);
    const auto plain = buildDialogMessage(w(), barrel, 0, "k");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[102])), "ShopKeeperPic");
    EXPECT_EQ(plain[134], 0);
}

TEST_F(DialogTest, SetDialogAndCancelDialogTable) {
    struct Case {
        const char* what;
        bool monster;
        std::string type;
        std::int32_t start, end;
        bool talkable;
        std::uint8_t storedType;
    };
    const Case cases[] = {
        {"unknown type is NORMAL", true, "MAYBE", 1, 2, true, 0},
        {"next", true, "NEXT", 1, 2, true, 2},
        {"type cut at its NUL", true, std::string("YESNO\0X", 7), 1, 2, true, 1},
        {"no start", true, "YESNO", -1, 2, false, 0},
        {"no end", true, "YESNO", 1, -1, false, 0},
        {"not a monster", false, "YESNO", 1, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject* o = w().createObject(things, c.monster ? "Ghoul" : "Barrel", 0, 0);
        setDialog(*o, qor::script::dialogTypeByName(c.type), c.start, c.end);
        EXPECT_EQ((o->stateBits & talkableBit) != 0, c.talkable);
        EXPECT_EQ(hasDialog(*o), c.talkable);
        if (o->monsterData) {
            EXPECT_EQ(o->monsterData->dialogType, c.storedType);
        }
    }
    // A fresh creature has no dialog; a cancel keeps the end function and type.
    ServerObject& npc = keeper();
    EXPECT_FALSE(hasDialog(npc));
    setDialog(npc, 1, 4, 5);
    cancelDialog(npc);
    EXPECT_FALSE(hasDialog(npc));
    EXPECT_EQ(npc.stateBits & talkableBit, 0u);
    EXPECT_EQ(npc.monsterData->dialogEnd, 5u);
    EXPECT_EQ(npc.monsterData->dialogType, 1);
}

TEST_F(DialogTest, TalkNeedsALivePlayerAndATalkableCreatureButNoNearness) {
    ServerObject& p = player();
    ServerObject& far = keeper(5000, 5000);
    EXPECT_FALSE(talkToNpc(w(), p, far)) << "no dialog yet";
    setDialog(far, 0, 3, 4);
    EXPECT_TRUE(talkToNpc(w(), p, far));
    EXPECT_EQ(script.calls, (std::vector<RecordingScript::Call>{{3, p.id, far.id}}));
    p.flags |= object_flag::DEAD;
    EXPECT_FALSE(talkToNpc(w(), p, far));
    ServerObject& other = player();
    EXPECT_FALSE(talkToNpc(w(), far, other)) << "roles swapped";
    EXPECT_EQ(script.calls.size(), 1u);
}

// An answer without an open window changes nothing: a player a script
// holds stays held.
TEST_F(DialogTest, AnswerWithoutAWindowLeavesAScriptHoldAlone) {
    ServerObject& p = player();
    Fight f = ctx();
    w().freeze(f, p, false);
    const std::size_t before = w().clientMessages.size();
    answerDialog(f, p, 1);
    EXPECT_TRUE(held(p));
    EXPECT_EQ(w().clientMessages.size(), before);
    EXPECT_TRUE(script.calls.empty());
}

// A creature cancelled while the window is open: the answer still closes
// the window and clears the talking-to id, and runs nothing.
TEST_F(DialogTest, CancelledWhileOpenStillClosesTheWindow) {
    ServerObject& p = player();
    ServerObject& npc = keeper();
    setDialog(npc, 1, 3, 4);
    Fight f = ctx();
    tellStory(f, &p, &npc, 0, "Con01:Line");
    cancelDialog(npc);
    answerDialog(f, p, 1);
    EXPECT_FALSE(held(p));
    EXPECT_EQ(p.playerData->talkingTo, 0u);
    EXPECT_EQ(sent(p.id).back(), (Bytes{0xD0, 4}));
    EXPECT_EQ(dialogAnswer(&npc), 0);
    EXPECT_TRUE(script.calls.empty());

    // Nothing opens without a creature or for a non-player.
    tellStory(f, &p, nullptr, 0, "k");
    tellStory(f, &npc, &npc, 0, "k");
    EXPECT_EQ(sent(p.id).size(), 2u);
    EXPECT_EQ(p.playerData->talkingTo, 0u);
}

TEST_F(DialogTest, ClientRequestsAreCheckedBeforeAnythingHappens) {
    ServerObject& p = player(100, 100);
    ServerObject& npc = keeper(150, 100);
    ServerObject& distant = keeper(100 + 400, 100);
    setDialog(npc, 1, 3, 4);
    setDialog(distant, 1, 3, 4);
    const auto code = [](const ServerObject& o) {
        return Bytes{0xD0, 1, static_cast<std::uint8_t>(o.id), static_cast<std::uint8_t>(o.id >> 8)};
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool sees;
        DialogRequest status;
    };
    const Case cases[] = {
        {"empty", {}, true, DialogRequest::Malformed},
        {"other message", {0xD1, 1, 0, 0}, true, DialogRequest::Malformed},
        {"talk cut short", {0xD0, 1, 1}, true, DialogRequest::Malformed},
        {"answer cut short", {0xD0, 2}, true, DialogRequest::Malformed},
        {"window sub-code from a client", {0xD0, 3, 0}, true, DialogRequest::Ignored},
        {"unknown sub-code", {0xD0, 9}, true, DialogRequest::Ignored},
        {"no such creature", {0xD0, 1, 0xFF, 0x7F}, true, DialogRequest::Refused},
        {"persistent number", {0xD0, 1, static_cast<std::uint8_t>(npc.id), 0x80}, true, DialogRequest::Refused},
        {"out of view", code(distant), true, DialogRequest::Refused},
        {"out of sight", code(npc), false, DialogRequest::Refused},
        {"in view and sight", code(npc), true, DialogRequest::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seams.sees = c.sees;
        Fight f = ctx();
        const std::size_t calls = script.calls.size();
        const DialogRequestResult r = handleDialogRequest(f, p, c.bytes);
        EXPECT_EQ(r.status, c.status) << r.reason;
        EXPECT_EQ(script.calls.size(), calls + (c.status == DialogRequest::Done ? 1 : 0));
    }
    EXPECT_EQ(script.calls.back(), (RecordingScript::Call{3, p.id, npc.id}));

    // The answer by message.
    Fight f = ctx();
    tellStory(f, &p, &npc, 0, "Con01:Line");
    EXPECT_EQ(handleDialogRequest(f, p, Bytes{0xD0, 1, static_cast<std::uint8_t>(npc.id), 0}).status,
              DialogRequest::Refused)
        << "a held player asks no new talk";
    EXPECT_EQ(handleDialogRequest(f, p, Bytes{0xD0, 2, 1}).status, DialogRequest::Done);
    EXPECT_EQ(dialogAnswer(&npc), 1);
    EXPECT_FALSE(held(p));
}

// The whole road through a map script: SetDialog, StartDialog and TellStory
// open the window; the client's answer runs the end function, where
// GetAnswer reads the kept answer.
TEST_F(DialogTest, MapScriptTalkRunsFromStartToAnswer) {
    ServerObject& p = player();
    p.playerData->slot = 31;
    ++w().playerListRevision;
    p.name = handlerAtom("Hero");
    ServerObject& npc = keeper();
    qor::script::CompileResult compiled = qor::script::compile(R"(
int answer;
int talking;
void Talk()
{
    TellStory("NPCTalkable", "Con01:Greeting");
}
void Bye()
{
    answer = GetAnswer(Object("Town_Guard:Gate_Keeper"));
}
void Go()
{
    SetDialog(Object("Town_Guard:Gate_Keeper"), "YESNO", Talk, Bye);
    StartDialog(Object("Town_Guard:Gate_Keeper"), Object("Hero"));
    talking = IsTalking();
}
)",
                                                               {});
    for (const auto& problem : compiled.problems)
        ADD_FAILURE() << problem.pos.line << ": " << problem.message;
    ASSERT_TRUE(compiled.program);
    WorldScript script(w(), std::move(*compiled.program), 1);
    script.host().start();
    ASSERT_TRUE(script.host().vm.callByName("Go", 0, 0));
    std::span<std::int32_t> globals = script.host().vm.globals();
    ASSERT_GE(globals.size(), 2u);
    EXPECT_EQ(globals[globals.size() - 1], 1) << "IsTalking while the window is open";
    ASSERT_EQ(sent(p.id).size(), 1u);
    const Bytes window = sent(p.id)[0];
    ASSERT_EQ(window.size(), 135u);
    EXPECT_EQ(window[98] | (window[99] << 8), qor::audio::soundId("NPCTalkable").value_or(0));
    EXPECT_EQ(text(window, 2), "Con01:Greeting");
    EXPECT_EQ(window[34], 'G');
    EXPECT_TRUE(held(p));

    Fight f = ctx();
    EXPECT_EQ(handleDialogRequest(f, p, Bytes{0xD0, 2, 1}).status, DialogRequest::Done);
    EXPECT_EQ(globals[globals.size() - 2], 1);
    EXPECT_FALSE(held(p));
    EXPECT_EQ(npc.monsterData->dialogAnswer, 1);
    EXPECT_FALSE(script.hostIsTalking());
}

} // namespace
} // namespace qor::server::test
