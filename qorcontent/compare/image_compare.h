#pragma once

#include "qorcontent/session/session.h"
#include "qorcontent/textures/cached_image.h"

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

namespace videotools::gui {

// Draws under or over a pane's frame: the draw list, the canvas's top-left
// corner on screen and the scale.
using PaneDraw = std::function<void(ImDrawList*, ImVec2 anchor, float scale)>;

// One pane of a compare, filled by its owner each frame.
struct ComparePane {
    std::string title; // shown in the corner; also the pane's window id
    const CachedImage* frame = nullptr;
    bool hd = false;
    bool showingFallback = false; // the HD pane shows the video.bag frame
    std::optional<std::string> message;
    std::int32_t canvasWidth = 0; // above 0: replaces the frame's own for layout
    std::int32_t canvasHeight = 0;
    ImVec2 offset{0, 0}; // frame pixels
    PaneDraw drawUnder;
    PaneDraw drawOver;
};

// Where a pane draws: the layout size, the scale and the anchor.
struct PaneLayout {
    bool valid = false;
    float width = 0;
    float height = 0;
    float scale = 0;
    ImVec2 anchor{0, 0};
};
PaneLayout layoutPane(const ComparePane& pane, ImVec2 position, ImVec2 size, bool fit, int zoom);

// The message a pane shows when its owner gives none; empty for none.
std::string paneMessage(const ComparePane& pane, bool packOpen);

// Tab: video.bag only and HD only swap; side by side stays.
int tabbedCompare(int compare);
// The zoom after a wheel turn (forward positive), within 1 to 16.
int wheelZoom(int zoom, float wheel);

// Draw-list callbacks switching a texture's sampling around one image: the
// renderer takes the mode with each queued draw. The colour multiplies the
// image's (an onion skin's tint).
void drawSampled(ImDrawList* draw, SDL_Texture* texture, bool nearest, ImVec2 from, ImVec2 to,
                 ImU32 colour = IM_COL32_WHITE);

// The compare's switches and its drawing: video.bag and HD panes side by
// side or one of them, fitted or zoomed. Mode, zoom and background are the
// settings', shared by every compare.
class ImageCompare {
public:
    explicit ImageCompare(Session& session) : session_(&session) {}

    void toolbar(bool withFill);
    void tabSwitch();
    void draw(const ComparePane& bag, const ComparePane& hd, ImVec2 size);
    void pane(const ComparePane& pane, ImVec2 size);

    bool fit = true;
    bool tint = false;
    bool fillFromBag = false;

private:
    Session* session_;
};

} // namespace videotools::gui
