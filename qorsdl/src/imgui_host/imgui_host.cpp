#include "qorsdl/src/imgui_host/imgui_host.h"

#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/imgui_host/draw_data_render.h"
#include "qorsdl/src/imgui_host/interface_font.h"
#include "qorsdl/src/imgui_host/layout_file.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "qor/core/files.h"

#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace qorsdl::editor {

namespace {

ImGuiHost* liveHost = nullptr;

} // namespace

bool floatingPanelsSupported() {
    // A panel's window must go where the panel is; Wayland lets no program
    // place its windows.
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::string_view(driver) != "wayland";
}

void translateDrawData(ImDrawData* drawData) {
    if (!drawData || (drawData->DisplayPos.x == 0.0f && drawData->DisplayPos.y == 0.0f))
        return;
    const ImVec2 offset = drawData->DisplayPos;
    for (ImDrawList* list : drawData->CmdLists) {
        for (ImDrawVert& vertex : list->VtxBuffer) {
            vertex.pos.x -= offset.x;
            vertex.pos.y -= offset.y;
        }
        for (ImDrawCmd& command : list->CmdBuffer) {
            command.ClipRect.x -= offset.x;
            command.ClipRect.y -= offset.y;
            command.ClipRect.z -= offset.x;
            command.ClipRect.w -= offset.y;
        }
    }
    drawData->DisplayPos = ImVec2(0.0f, 0.0f);
}

ImGuiHost::ImGuiHost() = default;

ImGuiHost::~ImGuiHost() {
    shutdown();
}

void ImGuiHost::init(SDL_Window* window, SDL_Renderer* renderer, std::string layoutPath, int theme, bool floatingPanels,
                     float uiScale, bool screenshotRun) {
    shutdown();
    window_ = window;
    renderer_ = renderer;
    layoutPath_ = std::move(layoutPath);
    screenshotRun_ = screenshotRun;
    floatingPanels_ = floatingPanels;
    displayScale_ = 1.0f;
    uiScale_ = 1.0f;
    theme_ = 0;
    uploader_ = std::make_unique<SdlUploader>();
    lastStatus_.clear();
    shotBase.clear();
    shotCounter_ = 0;
    try {
        IMGUI_CHECKVERSION();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        // Neither docking nor multi-viewport flags exist in this Dear ImGui.
        // Dear ImGui's own loader would wait on a FIFO and take any size.
        io.IniFilename = nullptr;
        io.ConfigWindowsMoveFromTitleBarOnly = true;
        // Before the layout is read, which holds the dock's sections too.
        dock_.attach(context_);
        layoutSaveError_.clear();
        layoutKept_ = !layoutPath_.empty() && loadLayoutFile(layoutPath_);

        const std::span<const std::uint8_t> font = interfaceFontBytes();
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        // Dear ImGui only reads the bytes; its signature takes them non-const.
        io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font.data()), static_cast<int>(font.size()), 0.0f,
                                       &config);
        fixedFont = io.Fonts->AddFontDefault();

        platformStarted_ = ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
        if (!platformStarted_)
            throw std::runtime_error("map editor: Dear ImGui's SDL platform backend did not start");
        rendererStarted_ = ImGui_ImplSDLRenderer3_Init(renderer);
        if (!rendererStarted_)
            throw std::runtime_error("map editor: Dear ImGui's SDL renderer backend did not start");
    } catch (...) {
        release();
        throw;
    }
    liveHost = this;
    imguiTextures_.setUploader(uploader_.get());
    keptTextures().setUploader(uploader_.get());

    displayScale_ = clampDisplayScale(SDL_GetWindowDisplayScale(window));
    applyTheme(theme, uiScale);
    panelsAway_ = false;
    if (floatingPanelsSupported()) {
        floating_ = std::make_unique<FloatingWindows>(window, dock_, imguiTextures_, screenshotRun);
        floating_->setEnabled(floatingPanels, placementStep());
        dock_.setPlacement(floating_.get());
    }
}

bool ImGuiHost::loadLayoutFile(const std::filesystem::path& path) {
    if (!context_)
        return false;
    ImGui::SetCurrentContext(context_);
    try {
        loadLayoutText(readLayoutFile(path));
        return true;
    } catch (const std::system_error& e) {
        // The first start has no layout yet.
        if (e.code() == std::errc::no_such_file_or_directory)
            return true;
        SDL_Log(
            "map editor: the layout %s was not read: %s; the panels start in their default places and the file "
            "is left as it is",
            path.string().c_str(), e.what());
    } catch (const std::exception& e) {
        SDL_Log("map editor: the layout %s was not read: %s", path.string().c_str(), e.what());
    }
    return false;
}

void ImGuiHost::saveLayout() {
    if (!context_ || !layoutKept_)
        return;
    ImGui::SetCurrentContext(context_);
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    try {
        qor::writeFile(layoutPath_, text, size);
        layoutSaveError_.clear();
    } catch (const std::exception& e) {
        // Said once, not at every save while the trouble lasts.
        if (layoutSaveError_ != e.what()) {
            layoutSaveError_ = e.what();
            SDL_Log("map editor: the layout %s was not saved: %s", layoutPath_.c_str(), e.what());
        }
    }
}

void ImGuiHost::release() {
    if (context_) {
        ImGui::SetCurrentContext(context_);
        if (rendererStarted_)
            ImGui_ImplSDLRenderer3_Shutdown();
        if (platformStarted_)
            ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext(context_);
        dock_.attach(nullptr);
    }
    context_ = nullptr;
    rendererStarted_ = false;
    platformStarted_ = false;
    fixedFont = nullptr;
    uploader_.reset();
    lastStatus_.clear();
}

void ImGuiHost::shutdown() {
    if (!context_)
        return;
    // As Dear ImGui would at its end: once the layout was read or a frame
    // ran, never from a context that never started.
    ImGui::SetCurrentContext(context_);
    if (GImGui->SettingsLoaded)
        saveLayout();
    dock_.setPlacement(nullptr);
    floating_.reset();
    imguiTextures_.clear();
    imguiTextures_.setUploader(nullptr);
    if (keptTextures().uploader() == uploader_.get())
        keptTextures().setUploader(nullptr);
    release();
    if (liveHost == this)
        liveHost = nullptr;
    window_ = nullptr;
    renderer_ = nullptr;
}

void ImGuiHost::handleEvent(const SDL_Event& event) {
    if (!context_)
        return;
    ImGui::SetCurrentContext(context_);
    if (!chords_.holds(event))
        feed(event);
    if (event.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED && event.window.windowID == SDL_GetWindowID(window_)) {
        displayScale_ = clampDisplayScale(SDL_GetWindowDisplayScale(window_));
        applyTheme(theme_, uiScale_);
    }
}

void ImGuiHost::feed(const SDL_Event& event) {
    if (floating_) {
        std::optional<SDL_Event> extra;
        const std::optional<SDL_Event> fed = floating_->route(event, extra);
        if (extra)
            ImGui_ImplSDL3_ProcessEvent(&*extra);
        if (fed)
            ImGui_ImplSDL3_ProcessEvent(&*fed);
    } else {
        ImGui_ImplSDL3_ProcessEvent(&event);
    }
}

void ImGuiHost::newFrame() {
    if (!context_)
        return;
    ImGui::SetCurrentContext(context_);
    if (std::exchange(panelsAway_, false)) {
        if (floating_)
            floating_->setNoFocusUntil(ImGui::GetFrameCount() + 3);
        SDL_Log("map editor: floating panels back");
    }
    if (floating_) {
        if (const std::optional<SDL_Event> lost = floating_->focusEvent())
            ImGui_ImplSDL3_ProcessEvent(&*lost);
        for (const SDL_Event& outside : floating_->pointerOutside())
            ImGui_ImplSDL3_ProcessEvent(&outside);
    }
    const std::vector<SDL_Event> held = chords_.frameStarted();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    // They come after what this frame read, for the next one.
    for (const SDL_Event& event : held)
        if (!chords_.holds(event))
            feed(event);
    if (floating_)
        floating_->frameStarted(placementStep());
    // Dear ImGui asks for a save a few seconds after the layout changed.
    ImGuiIO& io = ImGui::GetIO();
    if (io.WantSaveIniSettings) {
        io.WantSaveIniSettings = false;
        saveLayout();
    }
}

void ImGuiHost::render() {
    endFrame();
    drawFrame();
}

bool ImGuiHost::endFrame() {
    if (!context_)
        return false;
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    syncImGuiTextures();
    ImDrawData* drawData = ImGui::GetDrawData();
    if (floating_)
        floating_->takeDrawLists(drawData);
    translateDrawData(drawData);
    const std::uint64_t digest = drawDataDigest(drawData);
    // A floating panel's window is drawn from its own lists, which the
    // digest of the main window's no longer holds: while one is out, every
    // frame draws.
    const bool changed = digest != lastDigest_ || (floating_ && floating_->count() > 0);
    lastDigest_ = digest;
    return changed;
}

void ImGuiHost::drawFrameOver(SDL_Color background, const KeptFrame::TextureVersion& version) {
    if (!context_)
        return;
    ImGui::SetCurrentContext(context_);
    qorsdl::flushRenderStates(renderer_);
    kept_.draw(ImGui::GetDrawData(), renderer_, background, version);
    if (floating_)
        floating_->drawWindows(shotBase, shotCounter_);
    if (!shotBase.empty() && shotCounter_ > 0) {
        shotBase.clear();
        shotCounter_ = 0;
    }
}

void ImGuiHost::drawFrame() {
    if (!context_)
        return;
    ImGui::SetCurrentContext(context_);
    ImDrawData* drawData = ImGui::GetDrawData();
    // The GPU layer's batched draws go first, so that they stay under the panels.
    qorsdl::flushRenderStates(renderer_);
    renderDrawData(drawData, renderer_);
    if (floating_)
        floating_->drawWindows(shotBase, shotCounter_);
    // A shot request is served by the first render that draws a floating
    // window; until one does, it waits.
    if (!shotBase.empty() && shotCounter_ > 0) {
        shotBase.clear();
        shotCounter_ = 0;
    }
}

void ImGuiHost::syncImGuiTextures() {
    std::unordered_map<const ImTextureData*, ImTextureStatus> seen;
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        const ImTextureStatus status = texture->Status;
        const auto before = lastStatus_.find(texture);
        const bool changed = before == lastStatus_.end() || before->second != status;
        switch (status) {
            case ImTextureStatus_OK:
                imguiTextures_.track(texture, texture->Width, texture->Height);
                break;
            case ImTextureStatus_WantCreate:
                imguiTextures_.track(texture, texture->Width, texture->Height);
                if (changed)
                    imguiTextures_.bumpVersion(texture);
                break;
            case ImTextureStatus_WantUpdates:
                imguiTextures_.track(texture, texture->Width, texture->Height);
                imguiTextures_.markDirty(texture, TextureRect{texture->UpdateRect.x, texture->UpdateRect.y,
                                                              texture->UpdateRect.w, texture->UpdateRect.h});
                break;
            case ImTextureStatus_Destroyed:
            case ImTextureStatus_WantDestroy:
                imguiTextures_.erase(texture);
                break;
        }
        seen.emplace(texture, status);
    }
    lastStatus_ = std::move(seen);
}

void ImGuiHost::applyTheme(int theme, float uiScale) {
    uiScale_ = clampUiScale(uiScale);
    theme_ = theme;
    if (context_)
        ImGui::SetCurrentContext(context_);
    applyThemeToContext(theme_, displayScale_, uiScale_);
}

void ImGuiHost::setFloatingPanels(bool on) {
    floatingPanels_ = on;
    if (!floating_)
        return;
    if (context_)
        ImGui::SetCurrentContext(context_);
    floating_->setEnabled(on, placementStep());
}

void ImGuiHost::putAwayFloatingPanels() {
    if (floating_ && floating_->closeAll() > 0) {
        SDL_Log("map editor: floating panels put away while the game has the window");
        panelsAway_ = true;
    }
}

bool ImGuiHost::takeOutOfMainWindow(const std::string& windowName) {
    if (!floating_ || !floating_->enabled() || !context_)
        return false;
    ImGui::SetCurrentContext(context_);
    floating_->takeOut(ImHashStr(windowName.c_str()));
    return true;
}

int ImGuiHost::floatingWindowCount() const {
    return floating_ ? floating_->count() : 0;
}

} // namespace qorsdl::editor
