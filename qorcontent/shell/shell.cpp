#include "qorcontent/shell/shell.h"

#include "qorcontent/images/save_target.h"
#include "qorcontent/packs/pack_export.h"
#include "qorcontent/session/file_url.h"
#include "qorcontent/views/record_lookup.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <future>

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
    catalog.openInImages = [this](std::int32_t image) {
        images.select(image);
        showWindow("Images");
    };
    workspace = std::make_unique<Workspace>(session, catalog, images);
    workspace->showWindow = [this](const std::string& title) { showWindow(title); };
    workspace->changedRecords = [this] { return changedRecords(); };
    views = makeContentViews(*workspace);
    copyCut(gameFolderText, settings.gameDir);
}

Shell::~Shell() {
    settings.outDir = catalog.outDir.data();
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
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S) && packSaveDue())
        savePack();
    workspace->perFrame();
    followPackStatus();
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
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetStyle().WindowPadding.x);
    if (Session::Job* job = session.job()) {
        const std::uint64_t done = job->progress.done.load();
        const std::uint64_t total = std::max<std::uint64_t>(job->progress.total.load(), 1);
        const std::string item = job->progress.currentText();
        ImGui::ProgressBar(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)),
                           ImVec2(ImGui::GetContentRegionAvail().x - 100 * scale(), 0),
                           progressText(job->name, done, total, item).c_str());
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(-1, 0)))
            job->progress.cancel.exchange(true);
        return;
    }
    const std::string& text = session.statusText;
    const std::string first = text.substr(0, text.find('\n'));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(first.c_str());
    if (!session.statusFolder.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Open folder"))
            SDL_OpenURL(fileUrl(session.statusFolder).c_str());
    }
}

std::string progressText(const std::string& name, std::uint64_t done, std::uint64_t total, const std::string& item) {
    return fmt::format("{}  {} / {}  {}", name, done, total, item);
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

std::filesystem::path modsFolder(const Settings& settings) {
    if (!settings.modsDir.empty())
        return settings.modsDir;
    if (const char* base = SDL_GetBasePath())
        return std::filesystem::path(base) / "mods";
    return "mods";
}

std::size_t cutUtf8Size(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    std::size_t n = limit;
    // Back over continuation bytes to the lead byte of the character cut.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::size_t Shell::pendingImageEdits() const {
    return session.unsavedImageEdits();
}

bool Shell::refuseWhileBusy() {
    if (!session.busy())
        return false;
    // The job reads the catalog and the images in place; the folder stays
    // in the field for when it has ended.
    const std::string what = session.hasJob() ? session.job()->name : std::string("Encoding the PNGs put in");
    session.fail(fmt::format("Opening {} didn't start: {} is still running.", gameFolderText.data(), what));
    return true;
}

bool Shell::openGame() {
    if (refuseWhileBusy())
        return false;
    settings.gameDir = gameFolderText.data();
    const std::filesystem::path dir = settings.gameDir;
    // A folder that isn't there opens nothing: what is open stays.
    std::error_code folderError;
    if (!std::filesystem::is_directory(dir, folderError)) {
        const std::string why = dir.empty() ? std::string(
                                                  "No game folder given: type the folder of the game (the "
                                                  "one with thing.bin and video.bag) at the top, or pick it")
                                            : fmt::format(
                                                  "There's no folder {}: nothing was opened. Type the folder "
                                                  "of the game (the one with thing.bin and video.bag) at the "
                                                  "top, or pick it",
                                                  gameFolderText.data());
        session.setStatus(why);
        session.fail(why);
        return false;
    }
    session.openGame(dir);
    content::GameFileDirs dirs;
    dirs.gameDir = dir;
    dirs.charactersDir = std::filesystem::path(settings.charactersDir);
    dirs.modsDir = modsFolder(settings);
    modsDir = dirs.modsDir;
    Workspace& w = *workspace;
    w.files = content::GameFiles::load(dirs);
    w.index = content::RecordIndex::build(w.files);
    w.selection.reset();
    w.treeNewTypes.clear();
    w.pack.openGame(dir);
    w.pack.reset();
    packErrors.clear();
    // The scan works on its own copy; replacing the future waits for a scan
    // of the folder before that still running.
    w.mapUsage = std::async(std::launch::async, [maps = w.files.maps] { return content::scanMapUsage(maps); }).share();
    if (!settings.packId.empty() && !settings.packModsDir.empty() &&
        std::filesystem::path(settings.packModsDir).lexically_normal() != modsDir.lexically_normal()) {
        session.log(fmt::format("The last content pack {} is in another mods folder ({}): none is open here",
                                settings.packId, settings.packModsDir));
        settings.packId.clear();
        settings.packModsDir.clear();
    }
    if (!settings.packId.empty())
        openContentPack(settings.packId);
    const content::FileStatus* things = w.files.findStatus(content::TableType::Things);
    catalog.rebuild(w.files.things ? &*w.files.things : nullptr, things ? things->error : std::string());
    refreshImageList();
    std::size_t broken = 0;
    if (!session.bagCut.empty()) {
        session.log(session.bagCut);
        ++broken;
    }
    for (const content::FileStatus& file : w.files.status) {
        if (file.loaded || file.ignored)
            continue;
        session.log(fmt::format("{}: {}", file.path.string(), file.error));
        ++broken;
    }
    const std::string suffix =
        broken ? fmt::format(", {} files missing or broken (see Problems)", broken) : std::string();
    session.setStatus(fmt::format("Opened {}: {} records{}", gameFolderText.data(), w.index.recordCount(), suffix));
    return true;
}

void Shell::askThenOpenGame() {
    if (refuseWhileBusy())
        return;
    const bool packUnsaved = workspace->pack.dirty && workspace->pack.changeCount() > 0;
    if (pendingImageEdits() == 0 && !packUnsaved) {
        openGame();
        return;
    }
    session.confirm("Drop the edits?", "Opening a game folder drops the edits that aren't saved. Go on?",
                    [this] { openGame(); });
}

bool Shell::mayQuit() {
    const bool packUnsaved = workspace->pack.dirty && workspace->pack.changeCount() > 0;
    const std::size_t edits = pendingImageEdits();
    // A text file or a character being edited is written only by its own
    // Save: quitting would drop it as surely as an unsaved pack.
    const bool textUnsaved = views && views->record.unsavedText();
    const bool characterUnsaved = views && views->record.unsavedCharacter();
    if (edits == 0 && !packUnsaved && !textUnsaved && !characterUnsaved)
        return true;
    if (quitConfirmed)
        return true;
    std::string text;
    if (packUnsaved)
        text = "The content pack's changes aren't saved. Quit anyway?";
    else if (edits > 0)
        text = fmt::format("{} edits aren't saved. Quit anyway?", edits);
    else if (textUnsaved)
        text = "The text file's edits aren't saved. Quit anyway?";
    else
        text = "The character's changes aren't saved. Quit anyway?";
    session.confirm("Quit without saving?", text, [this] { quitConfirmed = true; });
    return false;
}

void Shell::exportWholeFiles(const std::filesystem::path& folder) {
    const std::string refused = checkSaveTarget(folder / "gamedata.bin", {}, {session.gameDir});
    if (!refused.empty()) {
        session.fail("Not there: " + refused);
        return;
    }
    // Those of the files it would write that are there already are listed first.
    std::string existing;
    try {
        for (const content::WholeFile& file : workspace->pack.wholeFiles()) {
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::symlink_status(folder / file.name, error)))
                existing += "\n  " + (folder / file.name).string();
        }
    } catch (const std::exception& e) {
        session.fail(std::string("Can't export: ") + e.what());
        return;
    }
    auto write = [this, folder] {
        // What the export leaves out is logged whether or not it got to its end.
        std::vector<std::string> notes;
        try {
            const auto written = workspace->pack.exportWholeFiles(folder, &notes);
            for (const std::string& note : notes)
                session.log("Export: " + note);
            session.setStatus(
                fmt::format("Exported {} whole files to {}{}", written.size(), folder.string(),
                            notes.empty() ? std::string() : fmt::format(" ({} left out: see Messages)", notes.size())),
                folder);
        } catch (const std::exception& e) {
            for (const std::string& note : notes)
                session.log("Export: " + note);
            session.fail(std::string("Can't export: ") + e.what());
        }
    };
    if (existing.empty())
        write();
    else
        session.confirm("Overwrite?", "These files exist and will be replaced:" + existing, write);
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
