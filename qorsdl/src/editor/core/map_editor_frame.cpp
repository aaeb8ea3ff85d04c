// The editor's frame: its periodic work in a fixed order, the map view and
// the interface, the window title; the saved layouts; the background check.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/imgui_host/layout_file.h"

#include "qor/core/files.h"

#include <imgui.h>

#include <chrono>
#include <exception>
#include <string_view>

namespace qorsdl {

void MapEditor::loadPendingLayout() {
    if (pendingLayout.empty())
        return;
    const std::string name = std::move(pendingLayout);
    pendingLayout.clear();
    try {
        // A layout is named, never a path: "../x" would read outside the folder.
        if (!qor::isPlainFileName(name))
            throw std::invalid_argument("not a layout name");
        const std::vector<std::uint8_t> bytes =
            editor::readLayoutFile(context.userFolder / "layouts" / (name + ".ini"));
        if (imgui && imgui->initialised())
            editor::loadLayoutText(bytes);
        setStatus("Layout " + name);
    } catch (const std::exception&) {
        setStatus("Layout " + name + " can't be read");
    }
}

void MapEditor::takeChosenFile() {
    const std::optional<std::string> taken = browseResult->take();
    if (!taken)
        return;
    const std::string path = *taken;
    openMapDialog = false;
    guarded(Pending::OpenMap, [this, path] { openMap(path); });
}

bool MapEditor::stepsSettled() const {
    if (waitFrames > 0)
        return false;
    return automationSteps.empty() || (automationSteps.size() == 1 && automationSteps.front() == "window-close");
}

void MapEditor::frame() {
    editNote.clear();
    loadPendingLayout();
    // Unsaved work a run left behind is offered before anything else.
    if (!recoveryChecked) {
        recoveryChecked = true;
        if (writesUserFiles() && !inSession() && offerRecovery() && startScreenRequested) {
            startScreenRequested = false;
            startScreenAfterOffer = true;
        }
    }
    if (waitFrames <= 0 && !automationSteps.empty()) {
        std::string step = automationSteps.front();
        automationSteps.erase(automationSteps.begin());
        runStep(std::move(step));
    } else if (waitFrames > 0) {
        --waitFrames;
    }
    takeChosenFile();
    if (themeChanged) {
        themeChanged = false;
        if (imgui)
            imgui->applyTheme(settings.theme, settings.uiScale);
        saveSettings();
    }
    // A preview whose gesture ended without its release (the button let go
    // outside the window) must not stay in the document.
    if (previewShown && !(imgui && imgui->initialised() && ImGui::IsMouseDown(0))) {
        ui->dropPreview(*this);
        previewShown = false;
    }
    if (floatingChanged) {
        floatingChanged = false;
        if (imgui)
            imgui->setFloatingPanels(settings.floatingPanels);
        saveSettings();
    }
    if (settingsChanged) {
        settingsChanged = false;
        saveSettings();
    }
    if (session)
        session->frameStep(*this);
    else
        autosave();
    if (scriptPanel)
        scriptPanel->update(*this);
    if (modPanel)
        modPanel->update(*this);
    runValidation();
    syncPlayInput();
    ui->refreshMapView(*this);
    ui->renderMap(*this);
    if (imgui) {
        imgui->newFrame();
        ui->drawInterface(*this);
        drawQuestion();
    }
    // A frame that shows what the last one did is not drawn again when the
    // editor may rest.
    const bool interfaceChanged = imgui && imgui->endFrame();
    painted_ = !mayRest() || interfaceChanged || mapPictures != paintedPictures_;
    if (wakeFrames_ > 0)
        --wakeFrames_;
    if (painted_) {
        paintedPictures_ = mapPictures;
        lastPaintedAt_ = SDL_GetTicks();
        const SDL_Color background{16, 15, 14, 255};
        if (context.renderer)
            SDL_SetRenderTarget(context.renderer, nullptr);
        if (imgui && imgui->initialised()) {
            // The Map panel's picture changes with its count; the other
            // textures' pixels are not followed, so what shows them is drawn
            // every frame.
            imgui->drawFrameOver(background, [this](ImTextureID id) -> std::optional<std::uint64_t> {
                if (mapTexture && id == static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(mapTexture)))
                    return mapPictures;
                return std::nullopt;
            });
        } else if (context.renderer) {
            SDL_SetRenderDrawColor(context.renderer, background.r, background.g, background.b, background.a);
            SDL_RenderClear(context.renderer);
        }
    }
    if (session)
        session->setHold(busy());
    const std::string title = windowTitle();
    if (title != shownTitle) {
        if (context.window)
            SDL_SetWindowTitle(context.window, title.c_str());
        shownTitle = title;
    }
}

void MapEditor::forceValidation() {
    validatedRevision = ~std::uint64_t{0};
    lastChangeTicks = 0;
}

void MapEditor::runValidation() {
    if (checkTask.valid()) {
        if (checkTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        try {
            issues = checkTask.get();
            issues.insert(issues.begin(), fileIssues.begin(), fileIssues.end());
        } catch (const std::exception& e) {
            // A failing check is one problem of the map, not the end of the editor.
            issues = {{0, "map", std::string("the map check failed: ") + e.what()}};
            SDL_Log("map editor: the map check failed: %s", e.what());
        }
    }
    if (history.revision == validatedRevision)
        return;
    if (now() - lastChangeTicks <= 400)
        return;
    if (!context.things)
        return;
    validatedRevision = history.revision;
    checkTask = std::async(std::launch::async,
                           [doc = document, things = context.things] { return qor::mapedit::checkMap(doc, *things); });
}

std::string MapEditor::windowTitle() const {
    if (session)
        return "[EDIT] " + mapName + " (session) - QoR Core Map Editor";
    // A map not saved under a name of its own is "Untitled" whatever its
    // Title says: the title bar names the file the work goes to.
    std::string name = mapName;
    if (name.empty())
        name = document.name.empty() ? "Untitled" : document.name + " (copy)";
    return name + (hasUnsavedChanges() ? " *" : "") + " - QoR Core Map Editor";
}

} // namespace qorsdl
