// The editor object's life: construction in a fixed order, the guard over
// unsaved work, quitting, the status bar and the settings file.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/editor/core/panel_windows.h"

#include "mapedit/commands/new_document.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "qorsdl/src/map_view/map_view.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <exception>

namespace qorsdl {

MapEditor::MapEditor(editor::EditorContext ctx) : context(std::move(ctx)) {
    session = context.session;
    settingsPath = context.userFolder / "settings.txt";
    if (!context.screenshotRun)
        settings.read(settingsPath);
    // The Recent list is this game folder's; the others' stay in the file.
    if (!context.gameFolder.empty() || !context.mapsFolder.empty())
        settings.keepRecentOf([this](const std::string& path) {
            return (!context.gameFolder.empty() && qor::mapedit::insideFolder(path, context.gameFolder)) ||
                   (!context.mapsFolder.empty() && qor::mapedit::insideFolder(path, context.mapsFolder));
        });
    const bool floating = !context.screenshotRun && settings.floatingPanels;
    const std::string layoutFile = writesUserFiles() ? (context.userFolder / "layout.ini").string() : std::string{};
    if (context.window && context.renderer) {
        imgui = std::make_unique<editor::ImGuiHost>();
        imgui->init(context.window, context.renderer, layoutFile, settings.theme, floating, settings.uiScale,
                    context.screenshotRun);
        if (!context.screenshotRun && !writesUserFiles())
            readLayoutOnly(context.userFolder / "layout.ini");
    }
    if (context.ui)
        ui = context.ui(*this);
    if (!ui)
        ui = std::make_unique<editor::EditorUi>();
    if (context.things)
        floorTools = qor::mapedit::openFloorTools(*context.things, std::nullopt);
    ui->initToolDefaults(*this);
    registerCommands();
    auto make = [this](const editor::ToolMaker& maker, std::unique_ptr<editor::EditorTool>& slot) {
        if (!maker)
            return;
        slot = maker(*this);
        if (slot)
            slot->registerCommands(*this);
    };
    make(context.scriptPanel, scriptPanel);
    make(context.modPanel, modPanel);
    make(context.playView, playView);
    if (!playView) {
        playView = std::make_unique<PlayView>(*this);
        playView->registerCommands(*this);
    }
    make(context.objectTools, objectTools);
    make(context.markerTools, markerTools);
    make(context.propertyPanel, propertyPanel);
    if (context.hosting)
        hosting = context.hosting(*this);
    registry.loadOverrides(settings.bindings);
    newMapOptions.baseFloor = 0;
    if (context.things)
        newMapOptions.baseFloor = qor::mapedit::newMapOptions(*context.things).baseFloor;
    newMapOptions.title = "Untitled";
    newMap(newMapOptions);
    if (context.window) {
        SDL_ShowCursor();
        SDL_StartTextInput(context.window);
    }
    autosaveDeadline = now() + static_cast<std::uint64_t>(std::max(settings.autosaveMinutes, 1)) * 60000;
}

MapEditor::~MapEditor() {
    if (checkTask.valid())
        checkTask.wait();
    if (session)
        session->setShownDocument(nullptr);
    if (!context.screenshotRun)
        saveSettings();
    // Closed past the guard, the work was saved or let go; a quit signal's
    // copy stays for the next start.
    if (!keepRecoveryOnExit)
        dropOwnRecovery();
    modPanel.reset();
    scriptPanel.reset();
    objectTools.reset();
    mapView.reset();
    if (ui)
        ui->releaseTextures(*this);
    textureCache.release();
    imgui.reset();
    if (context.window)
        SDL_SetWindowTitle(context.window, "QoR Core");
}

// An automation run on the user's own folder starts from the user's layout
// but keeps no file for Dear ImGui to write it back into.
void MapEditor::readLayoutOnly(const std::filesystem::path& path) {
    if (imgui->initialised())
        imgui->loadLayoutFile(path);
}

std::uint64_t MapEditor::now() const {
    return context.clock ? context.clock() : SDL_GetTicks();
}

SDL_Texture* MapEditor::cachedTexture(const std::string& key, const editor::ThumbDecode& loader) {
    return textureCache.texture(key, loader);
}

void MapEditor::setStatus(const std::string& text) {
    SDL_Log("map editor: %s", text.c_str());
    statusText = text;
    statusTicks = now();
}

ImVec4 MapEditor::themeColour(int index) const {
    if (index < 0 || index >= editor::paletteColourCount)
        return ImVec4(1, 1, 1, 1);
    return editor::themeColor(editor::palette().colours[static_cast<std::size_t>(index)]);
}

bool MapEditor::beginPanel(const char* title, bool* open, ImGuiWindowFlags flags) {
    return editor::PanelWindows(*this).begin(title, open, flags);
}

void MapEditor::endPanel() {
    editor::PanelWindows(*this).end();
}

void MapEditor::focusPanel(const char* title) {
    editor::PanelWindows windows(*this);
    if (windows.docked())
        windows.focus(title);
    else
        ImGui::SetNextWindowFocus();
}

bool MapEditor::hasUnsavedChanges() const {
    return static_cast<std::int64_t>(absolutePosition()) != history.savedMark;
}

void MapEditor::guarded(Pending kind, std::function<void()> action) {
    if (kind == Pending::Close || kind == Pending::Quit) {
        if (modPanel && modPanel->hasUnsavedChanges(*this)) {
            modPanel->guardUnsaved(*this, [this, kind, action] { guarded(kind, action); });
            return;
        }
        if (inSession()) {
            if (kind == Pending::Quit) {
                action();
            } else if (hostsSession) {
                if (!endSessionShowing) {
                    endSessionRequested = true;
                    endSessionForQuit = false;
                    endSessionOnly = false;
                }
            } else {
                closeRequested = true;
            }
            return;
        }
    } else if (inSession()) {
        setStatus("In a session the map is the session's (leave the game to open another)");
        return;
    }
    if (hasUnsavedChanges()) {
        pendingKind = kind;
        pendingAction = std::move(action);
        unsavedDialogRequested = true;
        return;
    }
    action();
}

bool MapEditor::requestQuit() {
    if (quitConfirmed || context.screenshotRun)
        return true;
    if (modPanel && modPanel->hasUnsavedChanges(*this)) {
        modPanel->guardUnsaved(*this, [this] {
            if (requestQuit())
                quitConfirmed = true;
        });
        return false;
    }
    if (inSession()) {
        if (!hostsSession)
            return true;
        if (!endSessionShowing)
            endSessionRequested = true;
        endSessionForQuit = true;
        endSessionOnly = false;
        return false;
    }
    if (!hasUnsavedChanges())
        return true;
    guarded(Pending::Quit, [this] { quitConfirmed = true; });
    return false;
}

void MapEditor::backgroundStep() {
    if (scriptPanel)
        scriptPanel->update(*this);
    if (modPanel)
        modPanel->update(*this);
    if (imgui) {
        imgui->putAwayFloatingPanels();
        // The game draws the window meanwhile: the editor's next frame is drawn whole.
        imgui->forgetKeptFrame();
    }
    chat.setOpen(false);
}

void MapEditor::queueSteps(const std::string& script) {
    std::size_t start = 0;
    while (start <= script.size()) {
        const std::size_t end = std::min(script.find(';', start), script.size());
        if (end > start)
            automationSteps.push_back(script.substr(start, end - start));
        start = end + 1;
    }
}

void MapEditor::writeSettings() {
    settings.bindings = registry.overridesText();
    settings.write(settingsPath, [](const std::string& line) { SDL_Log("%s", line.c_str()); });
}

void MapEditor::saveSettings() {
    if (writesUserFiles())
        writeSettings();
}

void MapEditor::setTheme(int theme) {
    if (theme != settings.theme || (imgui && theme != imgui->theme())) {
        settings.theme = theme;
        settingsChanged = true;
    }
}

qor::mapedit::KindFilter MapEditor::pickFilter() const {
    return {settings.pick.objects && !settings.locks.objects, settings.pick.walls && !settings.locks.walls,
            settings.pick.tiles && !settings.locks.floor, settings.pick.waypoints && !settings.locks.waypoints};
}

} // namespace qorsdl

namespace qorsdl {

PlayView* MapEditor::play() const {
    return dynamic_cast<PlayView*>(playView.get());
}

void MapEditor::syncPlayInput() {
    if (PlayView* view = play())
        view->syncInput();
}

} // namespace qorsdl
