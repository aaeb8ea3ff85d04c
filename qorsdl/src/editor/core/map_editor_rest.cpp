// The rest of an idle editor: when nothing moves (no input, no play-test, no
// gesture, no steps, no followed unit) a frame whose interface and map picture
// are those of the last drawn frame is not drawn again; the application
// waits for an event instead, and the frames that do draw follow the
// display (the renderer's vsync). A short wait still builds the interface
// now and then, so that what time or a worker changes (a tooltip's delay,
// a caret's blink, a thumbnail, the mod analysis, the map check) shows
// within a few hundredths of a second while anything has lately changed,
// and within a quarter of one after two quiet seconds: building the
// interface of a stock-size map costs a few milliseconds, which every
// wake of a long rest would pay. An editor in a session rests alike: what
// its link brings (the others' edits, the live units) is read at the next
// wake and, being new, drawn, after which the rests are short again.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/editor/core/play_view.h"

#include <SDL3/SDL_timer.h>
#include <imgui.h>

namespace qorsdl {

bool MapEditor::mayRest() const {
    if (!restWhenIdle || wakeFrames_ > 0 || waitFrames > 0 || !automationSteps.empty())
        return false;
    if (previewShown)
        return false;
    // A followed unit moves the view with every frame.
    if (session && session->followed(*this))
        return false;
    if (context.playTestRunning && context.playTestRunning())
        return false;
    if (const PlayView* view = play(); view && view->gameInMapPanel())
        return false;
    if (imgui && imgui->initialised() && ImGui::IsAnyMouseDown())
        return false;
    return true;
}

std::int32_t MapEditor::restMs() const {
    return restMsAt(SDL_GetTicks());
}

std::int32_t MapEditor::restMsAt(std::uint64_t ticks) const {
    if (painted_)
        return 0;
    // A caret blinks: its field is looked at more often.
    if (imgui && imgui->initialised() && ImGui::GetIO().WantTextInput)
        return 25;
    constexpr std::uint64_t quietMs = 2000;
    return ticks - lastPaintedAt_ < quietMs ? 40 : 250;
}

} // namespace qorsdl
