// Key routing with the shortcut capture, and the view's framing and zoom.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/selection/selection_queries.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/map_view/map_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace qorsdl {
namespace {

bool modifierOnly(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
            return true;
        default:
            return false;
    }
}

// Another of the program's windows is shown on its own: a floating panel.
bool floatingWindowShown(SDL_Window* main) {
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    bool shown = false;
    for (int i = 0; windows && i < count; ++i)
        if (windows[i] != main && !(SDL_GetWindowFlags(windows[i]) & SDL_WINDOW_HIDDEN) &&
            !SDL_GetWindowParent(windows[i]))
            shown = true;
    SDL_free(windows);
    return shown;
}

} // namespace

void MapEditor::handleEvent(const SDL_Event& event) {
    // Dear ImGui takes a few frames to settle after an input.
    wakeFrames_ = 3;
    if (imgui && imgui->initialised())
        imgui->handleEvent(event);
    if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && context.window &&
        event.window.windowID == SDL_GetWindowID(context.window)) {
        if (floatingWindowShown(context.window)) {
            SDL_Event quit{};
            quit.type = SDL_EVENT_QUIT;
            quit.quit.timestamp = SDL_GetTicksNS();
            SDL_PushEvent(&quit);
        }
        return;
    }
    if (event.type != SDL_EVENT_KEY_DOWN)
        return;
    const SDL_Keycode key = event.key.key;
    const bool alone = modifierOnly(key);
    const qor::mapedit::Chord chord = qor::mapedit::chordOfKeyPress(event.key.mod, alone ? "" : SDL_GetKeyName(key));
    const bool plain = !chord.ctrl && !chord.shift && !chord.alt;
    if (shortcutCapture) {
        if (alone)
            return;
        if (key == SDLK_ESCAPE && plain) {
            shortcutCapture.reset();
            return;
        }
        registry.setShortcut(*shortcutCapture, key == SDLK_BACKSPACE ? qor::mapedit::Chord{} : chord);
        shortcutCapture.reset();
        saveSettings();
        return;
    }
    const bool imguiText = imgui && imgui->initialised() && ImGui::GetIO().WantTextInput;
    if (key == SDLK_ESCAPE && pickRequest) {
        if (!imguiText)
            cancelPick();
        return;
    }
    if (alone || imguiText || (imgui && imgui->initialised() && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)))
        return;
    for (auto* slot : {&scriptPanel, &modPanel})
        if (*slot && (*slot)->wantsKeyboard(*this))
            return;
    if (key == SDLK_ESCAPE && plain && ui->cancelDrag(*this))
        return;
    if (busy())
        return;
    const qor::mapedit::Command* command = registry.byShortcut(chord);
    if (!command)
        return;
    if (event.key.repeat && !qor::mapedit::repeatsWhenHeld(command->id))
        return;
    registry.run(command->id);
}

void MapEditor::showArea(float minX, float minY, float maxX, float maxY) {
    viewCentre = {(minX + maxX) / 2, (minY + maxY) / 2};
    if (viewSize[0] > 0 && viewSize[1] > 0) {
        auto span = [](float s) { return s < 46 ? 59.8f : s * 1.3f; };
        zoom = std::clamp(std::min(viewSize[0] / span(maxX - minX), viewSize[1] / span(maxY - minY)), 0.125f, 4.0f);
    }
    focusPoint = viewCentre;
    focusStart = now();
    focusActive = true;
}

void MapEditor::frameSelection() {
    if (const auto box = qor::mapedit::selectionBounds(document, selection))
        showArea(box->minX, box->minY, box->maxX, box->maxY);
    else if (mapView)
        viewCentre = mapView->centre_;
}

void MapEditor::zoomIn() {
    zoom = std::min(zoom * 1.25f, 16.0f);
}

void MapEditor::zoomOut() {
    zoom = std::max(zoom / 1.25f, 0.125f);
}

void MapEditor::brushBigger() {
    brushSize = std::min(brushSize + 1, 16);
}

void MapEditor::brushSmaller() {
    brushSize = std::max(brushSize - 1, 1);
}

void MapEditor::pick(std::int32_t targetKind, PickRequest request) {
    pickKind = targetKind;
    const std::string prompt = request.prompt;
    pickRequest = std::move(request);
    setStatus(prompt + " (right click or Escape cancels)");
}

void MapEditor::cancelPick() {
    if (!pickRequest)
        return;
    pickRequest.reset();
    setStatus("Pick cancelled");
}

void MapEditor::copyCoords() {
    std::array<float, 2> p = viewCentre;
    if (const auto box = qor::mapedit::selectionBounds(document, selection))
        p = {(box->minX + box->maxX) / 2, (box->minY + box->maxY) / 2};
    char text[64];
    std::snprintf(text, sizeof text, "%.1f, %.1f", static_cast<double>(p[0]), static_cast<double>(p[1]));
    SDL_SetClipboardText(text);
    setStatus(std::string("Copied ") + text);
}

void MapEditor::copyExtents() {
    std::string text;
    for (auto id : selection.objects)
        if (const auto it = document.objects.find(id); it != document.objects.end())
            text += (text.empty() ? "" : " ") + std::to_string(it->second.header.extent);
    SDL_SetClipboardText(text.c_str());
    setStatus("Copied extents: " + text);
}

void MapEditor::copyWaypoints() {
    std::string text;
    for (auto id : selection.waypoints)
        text += (text.empty() ? "" : " ") + std::to_string(id);
    SDL_SetClipboardText(text.c_str());
    setStatus("Copied waypoint ids: " + text);
}

bool MapEditor::playViewKey(const SDL_Event& event) {
    PlayView* view = play();
    return view && view->handleKey(event);
}

std::array<float, 4> MapEditor::mapViewRect() const {
    ImVec2 corner(0, 0);
    if (imgui && imgui->initialised())
        corner = ImGui::GetMainViewport()->Pos;
    return {viewPos[0] - corner.x, viewPos[1] - corner.y, viewSize[0], viewSize[1]};
}

void MapEditor::applyFloatRequest() {
    if (!floatRequest)
        return;
    const bool live = imgui && imgui->initialised();
    const ImVec2 corner = live ? ImGui::GetMainViewport()->Pos : ImVec2(0, 0);
    const auto [dx, dy] = floatRequest->offset;
    const ImVec2 pos(corner.x + dx, corner.y + dy);
    const ImVec2 size(floatRequest->size[0], floatRequest->size[1]);
    // A docked panel leaves its node and takes the place as it next begins;
    // a free one is moved at once. A window the layout lists as docked but
    // that was drawn last frame without the dock is free.
    ImGuiWindow* window = live ? ImGui::FindWindowByName(floatRequest->name.c_str()) : nullptr;
    const bool drawnFree = window && window->LastFrameActive >= ImGui::GetFrameCount() - 1 &&
                           !imgui->dock().beganLately(floatRequest->name);
    bool placed = false;
    if (live && imgui->dock().isDocked(floatRequest->name) && !drawnFree) {
        placed = imgui->dock().queueUndock(floatRequest->name, pos, size);
    } else if (window) {
        ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
        ImGui::SetWindowSize(window, size, ImGuiCond_Always);
        placed = true;
    }
    if (!placed) {
        if (--floatRequest->framesLeft > 0)
            return;
        setStatus("float: no undocked window " + floatRequest->name);
        floatRequest.reset();
        return;
    }
    // Placed over the main window it would stay drawn in it: it is taken
    // out, into a window of its own (while floating panels are on).
    if (live)
        imgui->takeOutOfMainWindow(floatRequest->name);
    SDL_Log("map editor: %s put at %.0f,%.0f from the window's corner", floatRequest->name.c_str(),
            static_cast<double>(dx), static_cast<double>(dy));
    floatRequest.reset();
}

} // namespace qorsdl
