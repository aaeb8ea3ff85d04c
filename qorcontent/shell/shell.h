#pragma once

#include "qorcontent/catalog_view/catalog_view.h"
#include "qorcontent/session/session.h"
#include "qorcontent/session/settings.h"
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/images_view.h"
#include "qorcontent/views/workspace.h"

#include "qorsdl/src/imgui_host/imgui_host.h"

#include <SDL3/SDL.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::gui {

// The status line's text while a job runs: "{name}  {done} / {total}  {item}".
std::string progressText(const std::string& name, std::uint64_t done, std::uint64_t total, const std::string& item);

// The content tool's main window and the owner of everything it shows: one
// full-window host window with the menu bar, the top bar, the dock
// "ContentDock" of nine windows and the status line, then the dialogs.
// Members are destroyed in the reverse order of their declaration.
class Shell {
public:
    // An empty settingsPath writes no settings at exit.
    Shell(SDL_Window* window, SDL_Renderer* renderer, qorsdl::editor::ImGuiHost& host,
          std::filesystem::path settingsPath, Settings settings, bool screenshotRun);
    // Writes the settings, then tears everything down.
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    void frame(double dt);

    // Opens the folder in the game folder field: the session's images, the
    // game files, the record tree, the pack editor's base, the map scan, the
    // settings' content pack again, the catalog; reports what didn't load.
    // While the session is busy (a job reads the catalog and the images in
    // place) it opens nothing, says so in the "Problem" popup and answers false.
    bool openGame();
    // openGame, after asking when unsaved edits would be dropped; refused
    // while busy before asking, and again when the answer comes.
    void askThenOpenGame();
    void openPack(const std::filesystem::path& file);
    void applyTheme();

    // Opens the window with that title and brings it forward next frame.
    void showWindow(const std::string& title);
    // Selects the record a text names ("kind:name" or a part of a name).
    bool showRecord(const std::string& text);
    void search(const std::string& text);
    // True when the program may end now; else the quit question is asked.
    bool mayQuit();
    // The open video.bag's replacements and the HD pack's edits that no save
    // holds yet.
    std::size_t pendingImageEdits() const;

    // --- The content pack ---
    // Opens mods/<name>/content as the pack; the empty name closes it. The
    // pack open before takes its images out of the bag, unless carryImages
    // (a new pack taking every change of the one before).
    void openContentPack(const std::string& name, bool carryImages = false);
    void newPackDialog();
    // Writes the pack's files and its images (video.bag's replacements, in
    // its images.qxp).
    void savePack();
    // Ctrl+S has something to write: pack changes, or image edits the pack
    // carries.
    bool packSaveDue() const;
    // The changes a save of the content pack holds: its own and the images
    // put into video.bag, which it carries too.
    std::size_t packChangeTotal() const;
    // The status line of the open pack with its change count, and keeping it
    // current: while that line is the status, it follows the count.
    void showPackStatus();
    void followPackStatus();
    std::string packStatus;
    // The picker's choice: asks first when the open pack's changes aren't saved.
    void choosePack(const std::string& name);
    // The dialog's Make or Open: opens the named pack and puts every change
    // of the one open before into it.
    void makeNewPack();

    // --- Changes and problems, rebuilt every frame ---
    void collectChanges(std::vector<ChangeRow>& rows);
    void collectProblems(std::vector<ProblemRow>& rows);
    std::vector<content::RecordRef> changedRecords();
    std::optional<content::RecordRef> recordOfTableChange(const content::TableEdit& edit) const;
    std::optional<content::RecordRef> recordOfSoundChange(const content::SoundFile& sound) const;

    void drawPanels(double dt);
    // The line above the catalog in "Sprites": where exports go, and
    // "Export everything...".
    void exportBar();
    void buildDockLayout(qorsdl::editor::DockId id);

    SDL_Window* window;
    qorsdl::editor::ImGuiHost& host;
    std::filesystem::path settingsPath;
    Settings settings;
    Session session;
    CatalogView catalog;
    ImagesView images;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ContentViews> views;
    std::array<char, 1024> gameFolderText{};
    bool quitConfirmed = false;
    bool screenshotRun = false;
    bool resetLayout = false;
    std::vector<std::string> focusQueue;
    std::filesystem::path modsDir;
    std::vector<std::string> packErrors;
    bool newPackRequest = false;
    bool saveAfterNewPack = false;
    std::array<char, 64> newPackName{};

    // Writes the pack's changed game files, whole, into the folder (asking
    // before replacing any there).
    void exportWholeFiles(const std::filesystem::path& folder);

private:
    float scale() const;
    void dock();
    void menuBar();
    void topBar();
    void packPicker();
    void statusBar();
    void refreshImageList();
    // True, with the "Problem" popup, when opening a game folder must wait.
    bool refuseWhileBusy();
    void askToDropPackEdits(const char* text, std::function<void()> then);
    // Selects the record of that kind and name when the tree has one.
    void openRecord(content::RecordKind kind, const std::string& name);
    void openRecord(const std::optional<content::RecordRef>& key);
    void revertEveryPackChange();
};

// The theme a name gives, any letter case; dark for an unknown one.
int themeFromName(const std::string& name);

// The settings' modsDir, else "mods" beside the program (relative "mods"
// when SDL gives no program folder).
std::filesystem::path modsFolder(const Settings& settings);

// How many of the first `limit` bytes of UTF-8 text to keep so that the cut
// falls on a character boundary.
std::size_t cutUtf8Size(std::string_view text, std::size_t limit);

} // namespace videotools::gui
