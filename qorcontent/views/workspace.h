#pragma once

#include "qorcontent/catalog_view/catalog_view.h"
#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/map_usage.h"
#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/session/session.h"
#include "qorcontent/views/images_view.h"
#include "qorcontent/views/sample_player.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::gui {

// One row of the "Changes" window.
struct ChangeRow {
    std::string change;
    std::string what;
    std::string_view reach;       // a scope's name: constant text
    std::function<void()> open;   // may be empty
    std::function<void()> revert; // may be empty
    // What the actions refer to, when they keep it here (so that a closure
    // holds a plain pointer and needs no memory of its own): copy the row
    // whole, never its actions alone.
    std::shared_ptr<const void> kept;
};

// One row of the "Problems" window.
struct ProblemRow {
    bool error = true; // else a warning
    std::string text;
    std::function<void()> action;     // may be empty
    std::shared_ptr<const void> kept; // as ChangeRow's
};

// What the content views share: the opened game files, their record tree,
// the content pack being edited and the selected record. Owned by the
// shell; the views reach it by pointer.
struct Workspace {
    Workspace(Session& session, CatalogView& catalog, ImagesView& images);
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    Session* session;
    CatalogView* catalog;
    ImagesView* images;
    content::GameFiles files;
    content::RecordIndex index;
    content::PackEditor pack;
    std::shared_future<content::MapUsage> mapUsage;
    std::optional<content::RecordRef> selection;
    SamplePlayer player;
    std::function<void(const std::string& title)> showWindow;
    std::function<std::vector<content::RecordRef>()> changedRecords;
    // Set when a record is selected: the browser scrolls its row into view on
    // its next frame and then clears it.
    bool selectionChanged = false;
    std::vector<content::NewType> treeNewTypes;
    std::string typeToSelect;

    // Selects the record and brings the "Record" window forward.
    void select(const content::RecordRef& key);
    // Keeps the record tree in step with the pack: its new types listed
    // (rebuilt when the pack's list differs from treeNewTypes), then
    // typeToSelect selected once the tree lists it.
    void perFrame();

    // Play through the player; every failure ends in the status line.
    // An Audio.bag sample by name (its extension dropped, any letter case).
    void playSample(const std::string& name);
    // A sound file on disk, under its file name.
    void playFile(const std::filesystem::path& path);
    // A thing.bin sound by name: its files in turn, one further each call.
    void playSound(const std::string& name);
    // Shared by every sound: which file playSound takes next.
    std::uint64_t soundTurn = 0;

    void drawChanges(const std::vector<ChangeRow>& rows);
    void drawProblems(const std::vector<ProblemRow>& rows);
    void drawLog();
};

// While the player plays: its progress under its name, and "Stop".
void playingStrip(Workspace& workspace);
// The strip's text: "Playing Bark 0.2 s of 0.5 s", "Played" once it ended.
std::string playingText(const std::string& name, double position, double length, bool playing);

} // namespace videotools::gui
