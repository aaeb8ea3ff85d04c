#include "server/devices/triggers.h"

#include "server/devices/update_dispatch.h"
#include "server/world/object_changes.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <string_view>

namespace qor::server {

using namespace object_flag;

namespace {

namespace trigger_flag {
enum : std::uint32_t {
    Pressed = 0x1,
    OnceOnly = 0x2,
    WasPressed = 0x4,
    Reset = 0x8,
};
}

namespace trigger_state {
enum : std::uint8_t {
    Idle = 0,
    Pressed = 1, // a toggle: on and let go
    Held = 3,    // a toggle: on and still held
    Spent = 5,
};
}

// Word n of a line, words split by runs of spaces.
std::string_view wordOf(std::string_view line, std::uint32_t n) {
    std::size_t at = 0;
    for (std::uint32_t i = 0;; ++i) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size())
            return {};
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        if (i == n)
            return line.substr(at, end - at);
        at = end;
    }
}

void runHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) {
    ctx.world.seams->script->runScriptHandler(ctx, slot, caller, self);
}

// Steps 1 to 3 common to triggers and toggles: the record, the disabled
// state, the reset on being enabled again. False when the update ends there.
bool prepare(Fight& ctx, ServerObject& o) {
    TriggerData& t = o.triggerData ? *o.triggerData : o.triggerData.make();
    if (!o.hasFlag(ENABLED)) {
        t.flags &= ~(trigger_flag::Pressed | trigger_flag::Reset);
        return false;
    }
    // A fresh record has not been reset yet either.
    if (!(t.flags & trigger_flag::Reset)) {
        t.state = trigger_state::Idle;
        o.timer = ctx.frame;
        setAnimState(o, 0);
    }
    return true;
}

void endUpdate(TriggerData& t) {
    const bool pressed = (t.flags & trigger_flag::Pressed) != 0;
    t.flags |= trigger_flag::Reset;
    if (pressed)
        t.flags |= trigger_flag::WasPressed;
    else
        t.flags &= ~trigger_flag::WasPressed;
    t.flags &= ~trigger_flag::Pressed;
}

} // namespace

void playTypeSound(World& world, const ServerObject& object, std::uint32_t n) {
    if (world.thingDb == nullptr || object.typeId == 0 || object.typeId > world.thingDb->types.size())
        return;
    const auto line = world.thingDb->types[object.typeId - 1u].field("UPDATE");
    if (!line)
        return;
    const std::string_view name = wordOf(*line, n);
    if (!name.empty())
        world.playSoundNamed(name, object);
}

void triggerUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (!prepare(ctx, o))
        return;
    TriggerData& t = *o.triggerData;
    const std::string_view type = atomName(o.typeAtom);
    const std::uint32_t delay = (type == "Trigger" || type == "PressurePlate") ? 0 : 30;
    const bool pressed = (t.flags & trigger_flag::Pressed) != 0;
    if (t.state == trigger_state::Idle) {
        if (pressed) {
            playTypeSound(w, o, 1);
            setAnimState(o, 1);
            runHandler(ctx, t.press, t.toucherId, o.id);
            t.state = trigger_state::Pressed;
            o.timer = ctx.frame + delay;
        }
    } else if (t.state == trigger_state::Pressed && o.timer < ctx.frame && !pressed) {
        playTypeSound(w, o, 2);
        setAnimState(o, 0);
        runHandler(ctx, t.release, 0, o.id);
        t.state = (t.flags & trigger_flag::OnceOnly) ? trigger_state::Spent : trigger_state::Idle;
    }
    endUpdate(t);
}

void toggleUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    if (!prepare(ctx, o))
        return;
    TriggerData& t = *o.triggerData;
    const bool pressed = (t.flags & trigger_flag::Pressed) != 0;
    const bool due = o.timer < ctx.frame;
    if (t.state == trigger_state::Idle) {
        if (due && pressed) {
            playTypeSound(w, o, 1);
            setAnimState(o, 1);
            runHandler(ctx, t.press, t.toucherId, o.id);
            t.state = trigger_state::Held;
            o.timer = ctx.frame + 30;
        }
    } else if (t.state == trigger_state::Held) {
        if (due && !pressed)
            t.state = trigger_state::Pressed;
    } else if (t.state == trigger_state::Pressed) {
        if (due && pressed) {
            playTypeSound(w, o, 2);
            setAnimState(o, 0);
            runHandler(ctx, t.release, 0, o.id);
            t.state = (t.flags & trigger_flag::OnceOnly) ? trigger_state::Spent : trigger_state::Idle;
            o.timer = ctx.frame + 30;
        }
    }
    endUpdate(t);
}

void trapDoorUpdate(Fight& ctx, ServerObject& o) {
    World& w = ctx.world;
    TrapDoorData& d = o.trapDoorData ? *o.trapDoorData : o.trapDoorData.make();
    if (o.hasFlag(ENABLED)) {
        if (o.stateBits & 2) {
            changeStateBits(o, (o.stateBits & ~2u) | 8u);
        } else if ((o.stateBits & 4) && ctx.frame >= d.timing1) {
            changeStateBits(o, (o.stateBits & ~4u) | 8u);
        } else {
            d.stepped = 0;
        }
        return;
    }
    // A reopen frame of 0 never comes.
    if (!(d.timing1 - 1u < ctx.frame))
        return;
    setOn(o, true);
    changeStateBits(o, (o.stateBits & ~2u) | 4u);
    d.timing1 += 150;
    w.playSound(874, o); // "HitEarthBreakable"
}

void breakUpdate(Fight& ctx, ServerObject& o, bool breaking) {
    if (o.stateBits & 2) {
        if (o.hasFlag(DEAD)) {
            changeStateBits(o, (o.stateBits & ~2u) | 4u);
            o.timer = ctx.frame + 60;
            if (breaking)
                o.flags |= NO_COLLIDE;
        }
    } else if (o.stateBits & 4) {
        if (o.timer < ctx.frame) {
            changeStateBits(o, (o.stateBits & ~4u) | 8u);
        }
    } else if (o.stateBits & 8) {
        ctx.world.objectGrid.leaveUpdateList(o);
    }
}

void breakAndRemoveUpdate(Fight& ctx, ServerObject& o) {
    if (o.stateBits == 2) {
        if (o.hasFlag(DEAD)) {
            changeStateBits(o, 4);
            o.timer = ctx.frame + 60;
            o.flags |= NO_COLLIDE;
        }
    } else if (o.stateBits == 4) {
        if (o.timer < ctx.frame) {
            changeStateBits(o, 8);
        }
    } else if (o.stateBits == 8) {
        ctx.world.objectGrid.leaveUpdateList(o);
        ctx.world.deleteObject(o);
    }
}

} // namespace qor::server
