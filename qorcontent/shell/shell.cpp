#include "qorcontent/shell/shell.h"

#include "qorcontent/views/record_lookup.h"
#include "qorsdl/src/editor/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace videotools::gui {

int themeFromName(const std::string& name) {
    int theme = qorsdl::editor::themeDark;
    qorsdl::editor::parseTheme(name, theme);
    return theme;
}

namespace {

template <std::size_t N>
void copyCut(std::array<char, N>& field, const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field.data(), text.data(), n);
    field[n] = '\0';
}

} // namespace

Shell::Shell(SDL_Window* w, SDL_Renderer* renderer, qorsdl::editor::ImGuiHost& h, std::filesystem::path path,
             Settings s, bool shot)
    : window(w),
      host(h),
      settingsPath(std::move(path)),
      settings(std::move(s)),
      session(w, renderer, settings, h.displayScale() * h.uiScale()),
      catalog(session),
      images(session),
      screenshotRun(shot) {
    catalog.onShowImage = [this](std::int32_t image) {
        images.select(image);
        showWindow("Images");
    };
    workspace = std::make_unique<Workspace>(session, catalog, images);
    workspace->showWindow = [this](const std::string& title) { showWindow(title); };
    workspace->changedRecords = [this] { return changedRecords(); };
    views = makeContentViews(*workspace);
    session.log("content views: not in this build");
    session.log("changes and problems: not in this build");
    copyCut(gameFolderText, settings.gameDir);
    copyCut(catalog.exportFolder, settings.outDir);
}

Shell::~Shell() {
    settings.outDir = catalog.exportFolder.data();
    if (!settingsPath.empty())
        saveSettings(settingsPath, settings);
    if (workspace)
        workspace->player.stop();
}

float Shell::scale() const {
    return host.displayScale() * host.uiScale();
}

void Shell::frame(double dt) {
    session.update();
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S) &&
        (workspace->pack.changeCount() > 0 || workspace->pack.dirty))
        savePack();
    dock();
    drawPanels(dt);
    newPackDialog();
    auto& layout = host.dock();
    for (const std::string& title : focusQueue) {
        if (title == "Changes" || title == "Problems")
            layout.focusWindow("###" + title);
        else
            layout.focusWindow(title);
    }
    focusQueue.clear();
}

void Shell::dock() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##contentEditor", nullptr, flags);
    ImGui::PopStyleVar(3);
    menuBar();
    ImGui::Dummy(ImVec2(0, 2));
    topBar();
    const qorsdl::editor::DockId id = ImGui::GetID("ContentDock");
    if (resetLayout || !host.dock().hasNode(id)) {
        resetLayout = false;
        buildDockLayout(id);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    host.dock().dockSpace(id, ImVec2(0, -(ImGui::GetFrameHeight() + style.ItemSpacing.y)));
    statusBar();
    ImGui::End();
}

void Shell::statusBar() {
    // The status line's first line, after the window's padding.
    const std::string& text = session.statusText;
    const std::string first = text.substr(0, text.find('\n'));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetStyle().WindowPadding.x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(first.c_str());
}

void Shell::applyTheme() {
    host.applyTheme(themeFromName(settings.theme), static_cast<float>(settings.uiScale) / 100.0f);
}

void Shell::refreshImageList() {
    images.filterKey = std::string(1, '\x01');
}

void Shell::openPack(const std::filesystem::path& file) {
    session.openPack(file);
    refreshImageList();
}

void Shell::openGame() {
    session.log("game folder: not in this build");
}

void Shell::askThenOpenGame() {
    openGame();
}

bool Shell::mayQuit() {
    return true;
}

std::vector<ChangeRow> Shell::collectChanges() {
    return {};
}

std::vector<ProblemRow> Shell::collectProblems() {
    return {};
}

std::vector<content::RecordRef> Shell::changedRecords() {
    return {};
}

void Shell::savePack() {
    session.log("content packs: not in this build");
}

void Shell::openContentPack(const std::string&) {
    session.log("content packs: not in this build");
}

void Shell::newPackDialog() {
    if (!newPackRequest)
        return;
    newPackRequest = false;
    saveAfterNewPack = false;
    session.log("content packs: not in this build");
}

void Shell::exportWholeFiles(const std::filesystem::path&) {
    session.log("content packs: not in this build");
}

void Shell::showWindow(const std::string& title) {
    if (std::uint8_t* open = views->openFlag(title))
        *open = 1;
    focusQueue.push_back(title);
}

bool Shell::showRecord(const std::string& text) {
    const auto found = findRecordByText(workspace->index, text);
    if (!found)
        return false;
    workspace->select(*found);
    return true;
}

void Shell::search(const std::string& text) {
    views->browser.setSearch(text);
    showWindow("Content");
}

} // namespace videotools::gui
