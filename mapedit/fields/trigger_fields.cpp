// Pressure plates and triggers: the box, the plate's colours, three script
// handlers, what may press it, and its running state.

#include "mapedit/fields/field_options.h"
#include "mapedit/fields/kind_fields.h"

namespace qor::mapedit {

namespace xf = map::xfer;

void triggerFields(FieldList& out, std::uint16_t version, bool plate) {
    const std::string group = plate ? "Pressure plate" : "Trigger";
    out.push_back(num("trigger.sizeX", group, "Width",
                      "The box's side along one diagonal (world units; the game takes at most 60).",
                      &xf::Trigger::sizeX, 1, 60));
    out.push_back(
        num("trigger.sizeY", group, "Height", "The box's other side (at most 60).", &xf::Trigger::sizeY, 1, 60));
    out.push_back(color("trigger.edge", group, "Outline colour",
                        "The plate's outline, drawn first (PressurePlateDraw draws the diamond twice, never filled). "
                        "All six colour bytes 0: the plate isn't drawn.",
                        &xf::Trigger::edge));
    out.push_back(color("trigger.back", group, "Shadow colour",
                        "The plate's second outline, one pixel to the right (its shadow).", &xf::Trigger::back));
    out.push_back(handler<xf::Trigger>(
        "trigger.onPressed", group, "Pressed", "Called when it's pressed.",
        [](auto& r) -> auto& { return r.onPressed; }));
    out.push_back(handler<xf::Trigger>(
        "trigger.onReleased", group, "Released", "Called when it's let go (once what pressed it has left).",
        [](auto& r) -> auto& { return r.onReleased; }));
    out.push_back(handler<xf::Trigger>(
        "trigger.onCollided", group, "Touched (filter)",
        "Called on each touch; when it returns 0 the touch doesn't count as a press (a filter).",
        [](auto& r) -> auto& { return r.onCollided; }));
    out.push_back(flags("trigger.allowed", group, "Pressed by (classes)",
                        "What may press it: none ticked = anything with mass; else only objects with one of these "
                        "classes.",
                        &xf::Trigger::allowed, optionsFromTable(objectClassTable())));
    out.push_back(flags("trigger.ignored", group, "Ignores (classes)",
                        "What never presses it: objects with any of these classes.", &xf::Trigger::ignored,
                        optionsFromTable(objectClassTable())));
    out.push_back(enumf("trigger.allowedTeam", group, "Pressed by team", "0: any team; else only that team.",
                        &xf::Trigger::allowedTeam, teamOptions()));
    out.push_back(enumf("trigger.ignoredTeam", group, "Ignores team", "0: none; else that team never presses it.",
                        &xf::Trigger::ignoredTeam, teamOptions()));
    out.push_back(
        flags("trigger.flags", group, "Trigger flags",
              "Only One shot is a design setting; the others are its running state.", &xf::Trigger::flags,
              {{1, "Pressed (runtime)", "Set while something presses it this frame."},
               {2, "One shot", "Once released it stays used up (state 5) until it is disabled and enabled again."},
               {4, "Pressed last frame (runtime)", ""},
               {8, "Initialised (runtime)", "Cleared while it's disabled, so it re-arms when enabled."}}));
    if (version <= 60)
        return;
    FieldDesc state =
        enumf("trigger.state", group, "State", "Its state: up, pressed, or used up (a one-shot after its release).",
              &xf::Trigger::state, {{0, "Up", ""}, {1, "Pressed", ""}, {5, "Used up", "Ignores every touch."}});
    FieldDesc anim = num("trigger.anim", group, "Drawn down", "Its drawing: 0 up, 1 down.", &xf::Trigger::anim, 0, 1);
    FieldDesc byte = num("trigger.unknown2", group, "Byte after the state",
                         "Stored and kept; the trigger code never reads it.", &xf::Trigger::stateByte, 0, 255);
    for (FieldDesc* d : {&state, &anim, &byte}) {
        d->runtime = true;
        out.push_back(std::move(*d));
    }
}

} // namespace qor::mapedit
