// The rest of an idle editor: when nothing moves (no input, no session, no
// play-test, no gesture, no steps) a frame whose interface and map picture
// are those of the last drawn frame is not drawn again; the application
// waits for an event instead, and the frames that do draw follow the
// display (the renderer's vsync). A short wait still builds the interface
// now and then, so that what time or a worker changes (a tooltip's delay,
// a caret's blink, a thumbnail, the mod analysis, the map check) shows
// within a few hundredths of a second.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/editor/core/play_view.h"

#include <imgui.h>

namespace qorsdl {

bool MapEditor::mayRest() const {
    if (!restWhenIdle || wakeFrames_ > 0 || waitFrames > 0 || !automationSteps.empty())
        return false;
    if (session || previewShown)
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
    if (painted_)
        return 0;
    // A caret blinks: its field is looked at more often.
    if (imgui && imgui->initialised() && ImGui::GetIO().WantTextInput)
        return 25;
    return 40;
}

} // namespace qorsdl
