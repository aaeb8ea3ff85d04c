#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/triggers.h"
#include "server/world/object_changes.h"
#include "server/world/script_host.h"

#include "testdata/map_builder.h"

#include "qor/audio/sound_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

// A map-script host that records the handlers it is asked to run.
class RecordingScript : public ScriptHost {
public:
    struct Run {
        std::string handler;
        std::uint32_t caller, self;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    std::optional<std::int32_t> runHandler(ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) override {
        runs.push_back({std::string(atomName(slot.atom)), caller, self});
        return 1;
    }
};

// Stands in for the trigger's collide handler: a player whose centre is
// over a trigger presses it this frame.
class PressingSeams : public SeamOverrides {
public:
    void runContacts(Fight& ctx, std::vector<ContactEvent>&) override {
        for (auto& [id, t] : ctx.world.objects) {
            if (!t.triggerData)
                continue;
            for (auto& [pid, p] : ctx.world.objects) {
                if (!p.hasClass(PLAYER) || std::abs(p.x - t.x) > 20 || std::abs(p.y - t.y) > 20)
                    continue;
                t.triggerData->flags |= 1;
                t.triggerData->toucherId = p.id;
            }
        }
    }
};

std::uint32_t sid(std::string_view name) {
    return *qor::audio::soundId(name);
}

qor::things::ThingDb triggerThings() {
    qor::testdata::ThingDbBuilder b;
    for (const char* name : {"PressurePlate", "Trigger", "HeavyPlate"})
        b.addTypeOfClass(name, "TRIGGER",
                         {"EXTENT = BOX 40 40", "XFER = TriggerXfer", "UPDATE = TriggerUpdate  BigBell   LevelUp"});
    b.addTypeOfClass("Lever", "TRIGGER", {"EXTENT = BOX 20 20", "UPDATE = ToggleUpdate BigBell"});
    b.addTypeOfClass("TrapDoor", "HOLE", {"EXTENT = BOX 40 40", "UPDATE = TrapDoorUpdate"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "UPDATE = BreakUpdate"});
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20", "UPDATE = OpenUpdate"});
    b.addTypeOfClass("Urn", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = BreakAndRemoveUpdate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Rock", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    return b.parsed();
}

class TriggersTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = triggerThings();
    PressingSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    RecordingScript script;
    World& w() { return *sim.world; }

    // A map with one trigger of the type at (500, 500), handlers "Press"
    // and "Release", loaded and given the recording script host.
    ServerObject& loadTrigger(const char* type, std::uint32_t flags = 0) {
        qor::testdata::MapBuilder b;
        auto& o = b.addObject(type, 40, 500, 500);
        qor::map::xfer::Trigger t;
        t.sizeX = t.sizeY = 40;
        t.flags = flags;
        t.onPressed.name = "Press";
        t.onReleased.name = "Release";
        o.data = qor::testdata::MapBuilder::kindData(t, o.version, TRIGGER, 0, o);
        sim.loadMap(b.build(), "plates");
        w().mapScript = &script;
        ServerObject* trigger = w().objectById(40);
        EXPECT_NE(trigger, nullptr);
        return *trigger;
    }
    ServerObject& hero(float x, float y) {
        ServerObject* p = w().createObject(things, "Hero", x, y);
        p->playerData.make();
        ++w().playerListRevision;
        return *p;
    }
    void moveTo(ServerObject& o, float x, float y) {
        o.x = o.newX = o.frameStartX = x;
        o.y = o.newY = o.frameStartY = y;
    }
    std::vector<std::uint32_t> soundsAt(std::uint32_t id) const {
        std::vector<std::uint32_t> out;
        for (const SoundEvent& e : sim.world->soundEvents)
            if (e.objectId == id)
                out.push_back(e.sound);
        return out;
    }
    // Steps one frame; the sounds of the frame are kept, as the host would
    // have sent them.
    void frame() { sim.run(1); }
};

TEST_F(TriggersTest, APressurePlateRunsItsPressAndReleaseHandlers) {
    ServerObject& plate = loadTrigger("PressurePlate");
    ServerObject& p = hero(200, 200);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(script.runs.empty());
    ASSERT_TRUE(plate.triggerData);

    moveTo(p, 505, 495); // steps on: the contacts of this frame press it
    frame();
    frame(); // its update sees the press
    ASSERT_EQ(script.runs.size(), 1u);
    EXPECT_EQ(script.runs[0], (RecordingScript::Run{"Press", p.id, plate.id}));
    EXPECT_EQ(plate.animState, 1u);
    EXPECT_EQ(soundsAt(plate.id), (std::vector<std::uint32_t>{sid("BigBell")}));

    for (int i = 0; i < 5; ++i) // standing on it: nothing more
        frame();
    EXPECT_EQ(script.runs.size(), 1u);

    moveTo(p, 200, 200);
    frame(); // the press of the last frame still counts
    frame();
    ASSERT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(script.runs[1], (RecordingScript::Run{"Release", 0, plate.id}));
    EXPECT_EQ(plate.animState, 0u);
    EXPECT_EQ(soundsAt(plate.id), (std::vector<std::uint32_t>{sid("BigBell"), sid("LevelUp")}));

    // Pressed again: it fires again.
    moveTo(p, 500, 500);
    frame();
    frame();
    EXPECT_EQ(script.runs.size(), 3u);
}

TEST_F(TriggersTest, AOnceOnlyTriggerFiresOnceUntilEnabledAgain) {
    ServerObject& plate = loadTrigger("PressurePlate", 0x2);
    ServerObject& p = hero(200, 200);
    for (int round = 0; round < 3; ++round) {
        moveTo(p, 500, 500);
        frame();
        frame();
        moveTo(p, 200, 200);
        frame();
        frame();
    }
    ASSERT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(plate.triggerData->state, 5u);

    // Disabled and enabled again, it starts over.
    setOn(plate, false);
    frame();
    setOn(plate, true);
    frame();
    EXPECT_EQ(plate.triggerData->state, 0u);
    moveTo(p, 500, 500);
    frame();
    frame();
    EXPECT_EQ(script.runs.size(), 3u);
}

TEST_F(TriggersTest, OtherTriggersHoldTheirPressThirtyFrames) {
    ServerObject& t = loadTrigger("HeavyPlate");
    ServerObject& p = hero(500, 500);
    frame();
    frame();
    ASSERT_EQ(script.runs.size(), 1u);
    const std::uint32_t pressedAt = w().frame;
    moveTo(p, 200, 200);
    while (script.runs.size() < 2 && w().frame < pressedAt + 100)
        frame();
    EXPECT_GE(w().frame - pressedAt, 30u);
    EXPECT_EQ(t.triggerData->state, 0u);
}

TEST_F(TriggersTest, DisablingAPressedTriggerRunsNoRelease) {
    ServerObject& t = loadTrigger("Trigger");
    ServerObject& p = hero(500, 500);
    frame();
    frame();
    ASSERT_EQ(script.runs.size(), 1u);
    moveTo(p, 200, 200);
    setOn(t, false);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(script.runs.size(), 1u);
    w().soundEvents.clear();
    setOn(t, true);
    frame();
    EXPECT_EQ(t.animState, 0u);
    EXPECT_TRUE(soundsAt(t.id).empty());
    EXPECT_EQ(script.runs.size(), 1u);
}

TEST_F(TriggersTest, AToggleSwitchesOnAndMustBeLetGoBeforeSwitchingOff) {
    ServerObject& lever = *w().createObject(things, "Lever", 300, 300);
    w().mapScript = &script;
    lever.triggerData.make().press.atom = handlerAtom("On");
    lever.triggerData->release.atom = handlerAtom("Off");
    auto update = [&](std::uint32_t f, bool pressed) {
        if (pressed)
            lever.triggerData->flags |= 1;
        Fight ctx = sim.fight(f);
        toggleUpdate(ctx, lever);
    };
    update(100, false); // reset: timer 100
    update(101, true);  // on
    ASSERT_EQ(script.runs.size(), 1u);
    EXPECT_EQ(script.runs[0].handler, "On");
    EXPECT_EQ(lever.triggerData->state, 3u);
    for (std::uint32_t f = 102; f < 140; ++f) // held on: stays on
        update(f, true);
    EXPECT_EQ(script.runs.size(), 1u);
    update(140, false); // let go
    EXPECT_EQ(lever.triggerData->state, 1u);
    update(141, true); // off
    ASSERT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(script.runs[1].handler, "Off");
    for (std::uint32_t f = 142; f <= 171; ++f) // held after switching off: on again 30 frames later
        update(f, true);
    EXPECT_EQ(script.runs.size(), 2u);
    update(172, true);
    EXPECT_EQ(script.runs.size(), 3u);
    // Its release sound word is missing: nothing plays for it.
    std::size_t bells = 0;
    for (const SoundEvent& e : w().soundEvents)
        bells += e.sound == sid("BigBell");
    EXPECT_EQ(bells, 2u);
    EXPECT_EQ(w().soundEvents.size(), 2u);
}

TEST_F(TriggersTest, ATrapDoorOpensAndWhatFellInComesOutAtTheExitAndFalls) {
    ServerObject& door = *w().createObject(things, "TrapDoor", 500, 500);
    ServerObject& rock = *w().createObject(things, "Rock", 505, 500);
    rock.updating = 1;
    frame();
    const std::uint32_t start = w().frame;
    // The collide handler's part: the door opens, to shut again in 10 frames.
    door.trapDoorData.make().timing1 = start + 10;
    setOn(door, false);
    rock.flags |= IN_HOLE;
    rock.targetX = 500;
    rock.targetY = 500;
    rock.exitX = 900;
    rock.exitY = 700;
    float lowest = 0;
    bool cameOut = false;
    for (int i = 0; i < 40; ++i) {
        frame();
        lowest = std::min(lowest, rock.z);
        if (!cameOut && !rock.hasFlag(IN_HOLE)) {
            cameOut = true;
            EXPECT_EQ(rock.z, 90);
            // Placed at the exit; the push it took from the door's edge may
            // carry it a little further in the same frame.
            EXPECT_NEAR(rock.x, 900, 2);
            EXPECT_NEAR(rock.y, 700, 2);
        }
    }
    EXPECT_TRUE(cameOut);
    EXPECT_LT(lowest, -40); // it sank through the hole before coming out
    EXPECT_EQ(rock.z, 0);
    EXPECT_EQ(rock.vz, 0);
    EXPECT_FALSE(rock.hasFlag(FALLING));

    // The door came back on at its frame with its sound, opening; at rest
    // 150 frames later.
    EXPECT_TRUE(door.hasFlag(ENABLED));
    EXPECT_EQ(door.stateBits, 4u);
    EXPECT_EQ(door.trapDoorData->timing1, start + 160);
    EXPECT_EQ(soundsAt(door.id), (std::vector<std::uint32_t>{874}));
    while (w().frame < start + 160)
        frame();
    frame();
    EXPECT_EQ(door.stateBits, 8u);
}

TEST_F(TriggersTest, ATrapDoorWithoutAReopenFrameStaysShut) {
    ServerObject& door = *w().createObject(things, "TrapDoor", 500, 500);
    door.trapDoorData.make();
    setOn(door, false);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_FALSE(door.hasFlag(ENABLED));
}

TEST_F(TriggersTest, BreakingAndOpening) {
    ServerObject& crate = *w().createObject(things, "Crate", 300, 300);
    ServerObject& chest = *w().createObject(things, "Chest", 400, 300);
    ServerObject& urn = *w().createObject(things, "Urn", 500, 300);
    const std::uint32_t urnId = urn.id; // the urn leaves the world below
    frame();
    for (ServerObject* o : {&crate, &chest, &urn}) {
        o->stateBits = 2;
        o->flags = (o->flags | DEAD) & ~NO_COLLIDE;
        o->resendMask = 0;
    }
    EXPECT_FALSE(chest.hasFlag(NO_COLLIDE));
    const std::uint32_t f = w().frame;
    frame();
    EXPECT_EQ(crate.stateBits, 4u);
    EXPECT_EQ(crate.resendMask, -1);
    EXPECT_TRUE(crate.hasFlag(NO_COLLIDE));  // breaking stops colliding
    EXPECT_FALSE(chest.hasFlag(NO_COLLIDE)); // opening does not
    EXPECT_TRUE(urn.hasFlag(NO_COLLIDE));
    while (w().frame <= f + 62)
        frame();
    EXPECT_EQ(crate.stateBits, 8u);
    EXPECT_FALSE(crate.deleted);
    EXPECT_EQ(w().objectById(urnId), nullptr); // removed
    frame();
    EXPECT_EQ(w().objectGrid.entryOf(crate)->list, 0u); // left the update list
}

TEST_F(TriggersTest, StateBitSettersAndTypeSounds) {
    ServerObject& o = *w().createObject(things, "Rock", 100, 100);
    o.stateBitsDirty = 0;
    o.resendMask = 0;
    o.setStatusBits(1);
    EXPECT_EQ(o.stateBits, 1u);
    EXPECT_EQ(o.resendMask, 0);
    o.clearStatusBits(4); // not set: nothing
    EXPECT_EQ(o.resendMask, 0);
    o.setStatusBits(4);
    EXPECT_EQ(o.resendMask, -1);

    ServerObject& plate = *w().createObject(things, "PressurePlate", 100, 100);
    for (std::uint32_t n : {0u, 3u, 9u})
        playTypeSound(w(), plate, n);
    EXPECT_TRUE(w().soundEvents.empty()); // word 0 is the handler, 3 and 9 are missing
    playTypeSound(w(), plate, 2);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, sid("LevelUp"));
}

} // namespace
} // namespace qor::server
