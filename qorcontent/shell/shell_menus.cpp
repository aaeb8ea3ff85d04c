// The host window's menu bar, top bar and content-pack picker.
#include "qorcontent/shell/shell.h"

#include "qorcontent/packs/field_checks.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace videotools::gui {
namespace {

using qorsdl::editor::hoverTooltip;
using qorsdl::editor::palette;

constexpr SDL_DialogFileFilter kPackFilter{"Image pack", "qxp"};

// " (n)" for a count that isn't 0.
std::string countSuffix(std::size_t n) {
    return n == 0 ? std::string() : fmt::format(" ({})", n);
}

ImVec4 scopeColour(content::Scope scope) {
    const auto& p = palette();
    switch (scope) {
        case content::Scope::clientVisible:
            return p[qorsdl::editor::paletteSuccess];
        case content::Scope::serverOnly:
            return p[qorsdl::editor::paletteHint];
        default:
            return p[qorsdl::editor::paletteHeldByOther];
    }
}

// Ranked from narrowest to widest: client-visible, server-only, server
// shown by clients, structural.
int scopeRank(content::Scope scope) {
    switch (scope) {
        case content::Scope::clientVisible:
            return 0;
        case content::Scope::serverOnly:
            return 1;
        case content::Scope::serverShownByClients:
            return 2;
        default:
            return 3;
    }
}

} // namespace

void Shell::askToDropPackEdits(const char* text, std::function<void()> then) {
    if (session.pendingPackEdits() > 0)
        session.confirm("Drop the pack's edits?", text, std::move(then));
    else
        then();
}

void Shell::revertEveryPackChange() {
    workspace->pack.revert();
}

void Shell::menuBar() {
    if (!ImGui::BeginMenuBar())
        return;
    const bool busy = session.busy();
    auto& pack = workspace->pack;
    const bool packChanged = pack.changeCount() > 0;
    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("Open game folder...", nullptr, false, !busy))
            session.dialogs.show(1, FileDialogs::openFolder, window, gameFolderText.data(), nullptr, 0);
        if (ImGui::MenuItem("Reload game folder", nullptr, false, !busy))
            askThenOpenGame();
        ImGui::Separator();
        if (ImGui::MenuItem("Open HD pack...", nullptr, false, !busy)) {
            const std::string start = session.packHasFile() ? session.packFile().string() : settings.packPath;
            session.dialogs.show(3, FileDialogs::openFile, window, start, &kPackFilter, 1);
        }
        // These ask first, as the top bar's buttons do: pending HD edits are
        // never dropped unasked.
        if (ImGui::MenuItem("New HD pack", nullptr, false, session.bagOpen() && !busy))
            askToDropPackEdits("The open pack has edits that aren't saved. Start a new one anyway?", [this] {
                session.newPack();
                refreshImageList();
            });
        if (ImGui::MenuItem("Close HD pack", nullptr, false, session.packOpen() && !busy))
            askToDropPackEdits("The open pack has edits that aren't saved. Close it anyway?", [this] {
                session.closePack();
                refreshImageList();
            });
        ImGui::Separator();
        if (ImGui::MenuItem("Save video.bag as...", nullptr, false, session.bagOpen() && !busy))
            session.askSaveBag();
        if (ImGui::MenuItem("Save pack as...", nullptr, false, session.packOpen() && !busy))
            session.askSavePack();
        ImGui::Separator();
        if (ImGui::MenuItem("New content pack..."))
            newPackRequest = true;
        if (ImGui::MenuItem("Save content pack", "Ctrl+S", false, packSaveDue()))
            savePack();
        if (ImGui::MenuItem("Export whole files...", nullptr, false, packChanged))
            session.dialogs.show(10, FileDialogs::openFolder, window, settings.saveDir, nullptr, 0);
        hoverTooltip(
            "The changed files written whole, in the game's own format (encrypted), into a folder you pick: "
            "for use outside QoR Core.",
            ImGuiHoveredFlags_AllowWhenDisabled);
        ImGui::Separator();
        if (ImGui::MenuItem("Quit")) {
            SDL_Event quit{};
            quit.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&quit);
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        if (ImGui::MenuItem("Revert every pack change", nullptr, false, packChanged))
            session.confirm("Revert the pack?",
                            fmt::format("Drop all {} changes in the content pack (back to the game's own values)?",
                                        pack.changeCount()),
                            [this] { revertEveryPackChange(); });
        const std::size_t imageEdits = session.imageEditCount();
        if (ImGui::MenuItem("Revert every image edit", nullptr, false, imageEdits != 0))
            session.confirm("Revert everything?", fmt::format("Drop all {} image edits?", imageEdits), [this] {
                std::vector<std::int32_t> slots;
                if (session.bag)
                    for (const auto& [n, record] : session.bag->inserts)
                        slots.push_back(static_cast<std::int32_t>(n));
                if (session.pack)
                    for (const auto& [n, edit] : session.pack->edits)
                        slots.push_back(static_cast<std::int32_t>(n));
                session.revert(slots);
                refreshImageList();
            });
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        for (const char* title : kDockWindows) {
            std::uint8_t* open = views->openFlag(title);
            bool on = *open != 0;
            if (ImGui::MenuItem(title, nullptr, &on))
                *open = on ? 1 : 0;
        }
        ImGui::Separator();
        if (ImGui::BeginMenu("Theme")) {
            const int current = themeFromName(settings.theme);
            for (const int theme : {qorsdl::editor::themeLight, qorsdl::editor::themeMedium, qorsdl::editor::themeDark})
                if (ImGui::MenuItem(qorsdl::editor::themeLabel(theme), nullptr, current == theme) && current != theme) {
                    settings.theme = qorsdl::editor::themeName(theme);
                    applyTheme();
                }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Interface size")) {
            for (const int percent : {75, 90, 100, 110, 125, 150, 175, 200})
                if (ImGui::MenuItem(fmt::format("{}%", percent).c_str(), nullptr, settings.uiScale == percent)) {
                    settings.uiScale = percent;
                    applyTheme();
                }
            ImGui::EndMenu();
        }
        if (ImGui::MenuItem("Floating panels", nullptr, settings.floating, qorsdl::editor::floatingPanelsSupported())) {
            settings.floating = !settings.floating;
            host.setFloatingPanels(settings.floating);
        }
        hoverTooltip("Panels dragged out of the window become windows of their own (onto another monitor).",
                     ImGuiHoveredFlags_AllowWhenDisabled);
        if (ImGui::MenuItem("Reset layout"))
            resetLayout = true;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help")) {
        ImGui::TextDisabled("QoR Content Editor");
        ImGui::TextDisabled("Opens the game's files: thing.bin, modifier.bin, gamedata.bin,");
        ImGui::TextDisabled("monster.bin, soundset.bin, qor.csf, video.bag, Audio.bag...");
        ImGui::TextDisabled("Original files are never written: saves go to new files.");
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

void Shell::topBar() {
    const float s = scale();
    const bool busy = session.busy();
    if (auto folder = session.dialogs.take(1)) {
        std::array<char, 1024> cut{};
        const std::size_t n = std::min(folder->size(), cut.size() - 1);
        std::memcpy(cut.data(), folder->data(), n);
        gameFolderText = cut;
        askThenOpenGame();
    }
    if (auto folder = session.dialogs.take(10)) {
        settings.saveDir = *folder;
        exportWholeFiles(*folder);
    }
    if (auto file = session.dialogs.take(3)) {
        const std::filesystem::path chosen = *file;
        askToDropPackEdits("The open pack has edits that aren't saved. Open another anyway?",
                           [this, chosen] { openPack(chosen); });
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + style.WindowPadding.x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Game folder");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(280 * s);
    const bool enter =
        ImGui::InputText("##game", gameFolderText.data(), gameFolderText.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::BeginDisabled(busy);
    ImGui::SameLine();
    if (ImGui::Button("Browse##game"))
        session.dialogs.show(1, FileDialogs::openFolder, window, gameFolderText.data(), nullptr, 0);
    ImGui::SameLine();
    if ((ImGui::Button("Open##game") || enter) && !busy)
        askThenOpenGame();
    ImGui::EndDisabled();

    ImGui::SameLine(0, 20 * s);
    ImGui::TextUnformatted("HD pack");
    ImGui::SameLine();
    const auto& p = palette();
    if (!session.packOpen()) {
        ImGui::TextDisabled("none");
    } else if (session.packHasFile()) {
        ImGui::TextColored(p[qorsdl::editor::paletteHint], "%s", session.packFile().filename().string().c_str());
        hoverTooltip(session.packFile().string().c_str());
    } else {
        ImGui::TextColored(p[qorsdl::editor::paletteHint], "new (not saved yet)");
    }
    if (session.packOpen() && !session.packFitsGame()) {
        ImGui::SameLine();
        ImGui::TextColored(p[qorsdl::editor::paletteHeldByOther], "(made for another video.idx)");
        hoverTooltip("QoR Core uses a pack only with the video.idx it was made for. Stamp it when you save it.");
    }

    ImGui::BeginDisabled(busy);
    ImGui::SameLine();
    if (ImGui::Button("Open...##pack")) {
        const std::string start = session.packHasFile() ? session.packFile().string() : settings.packPath;
        session.dialogs.show(3, FileDialogs::openFile, window, start, &kPackFilter, 1);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(!session.bagOpen());
    if (ImGui::Button("New##pack"))
        askToDropPackEdits("The open pack has edits that aren't saved. Start a new one anyway?", [this] {
            session.newPack();
            refreshImageList();
        });
    hoverTooltip("An empty pack for this video.bag, to add HD images to", ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!session.packOpen());
    if (ImGui::Button("Close##pack"))
        askToDropPackEdits("The open pack has edits that aren't saved. Close it anyway?", [this] {
            session.closePack();
            refreshImageList();
        });
    ImGui::EndDisabled();
    ImGui::SameLine(0, 20 * s);
    ImGui::BeginDisabled(!session.bagOpen());
    if (ImGui::Button(
            fmt::format("Save video.bag as...{}###saveBag", countSuffix(session.bag ? session.bag->unsavedCount() : 0))
                .c_str()))
        session.askSaveBag();
    hoverTooltip("Writes a new video.bag and video.idx (never the game's own)", ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!session.packOpen());
    if (ImGui::Button(fmt::format("Save pack as...{}###savePack", countSuffix(session.pendingPackEdits())).c_str()))
        session.askSavePack();
    hoverTooltip("Writes a new .qxp (never over the open one)", ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndDisabled();
    ImGui::EndDisabled();

    packPicker();

    ImGui::SameLine(0, 20 * s);
    ImGui::TextUnformatted("Reach:");
    ImGui::SameLine();
    // Every reach the changes have, the most demanding first: the widest
    // alone read "server-only" beside an image only players who install the
    // pack see.
    std::vector<content::Scope> reaches =
        workspace->pack.changeCount() > 0 ? workspace->pack.scopes() : std::vector<content::Scope>{};
    if (session.imageEditCount() > 0 &&
        std::find(reaches.begin(), reaches.end(), content::Scope::clientVisible) == reaches.end())
        reaches.push_back(content::Scope::clientVisible);
    if (reaches.empty()) {
        ImGui::TextDisabled("no changes");
        return;
    }
    std::stable_sort(reaches.begin(), reaches.end(),
                     [](content::Scope a, content::Scope b) { return scopeRank(a) > scopeRank(b); });
    std::string help;
    for (const content::Scope reach : reaches)
        help += (help.empty() ? "" : "\n\n") + std::string(content::scopeName(reach)) + ": " +
                std::string(content::scopeHelp(reach));
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (i > 0) {
            ImGui::SameLine(0, 0);
            ImGui::TextUnformatted(", ");
            ImGui::SameLine(0, 0);
        }
        ImGui::TextColored(scopeColour(reaches[i]), "%s", std::string(content::scopeName(reaches[i])).c_str());
        hoverTooltip(help.c_str());
    }
}

void Shell::packPicker() {
    const float s = scale();
    auto& pack = workspace->pack;
    const bool open = !pack.folder.empty();
    ImGui::SameLine(0, 20 * s);
    ImGui::TextUnformatted("Pack");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(170 * s);
    const std::string preview = open ? pack.name : "(none)";
    if (ImGui::BeginCombo("##pack", preview.c_str())) {
        if (ImGui::Selectable("(none: no pack open)", !open))
            choosePack({});
        for (const auto& folder : workspace->files.mods) {
            const std::string name = folder.filename().string();
            if (ImGui::Selectable(name.c_str(), open && name == pack.name))
                choosePack(name);
        }
        ImGui::Separator();
        if (ImGui::Selectable("New pack..."))
            newPackRequest = true;
        ImGui::EndCombo();
    }
    hoverTooltip(
        "The content pack being edited: mods\\<name>\\content\\ (patch files of the changes; installed by hand, "
        "never downloaded)");
    ImGui::SameLine();
    ImGui::BeginDisabled(pack.changeCount() == 0 && !pack.dirty);
    if (ImGui::Button(pack.dirty ? "Save pack *" : "Save pack"))
        savePack();
    ImGui::EndDisabled();
}

} // namespace videotools::gui
