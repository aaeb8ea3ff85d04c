#pragma once

// The map editor's preferences and their file, "settings.txt": one
// key=value line per setting in a fixed order, read once when the editor is
// built and rewritten whole after a change. The file is the user's: unknown
// keys, bad values and missing lines never stop the reading.

#include "mapedit/base/layers.h"
#include "mapedit/grid/kind_filter.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// Layers the tools show but neither pick nor change.
struct LayerLocks {
    bool floor = false;
    bool walls = false;
    bool objects = false;
    bool waypoints = false;
    bool polygons = false;

    friend bool operator==(const LayerLocks&, const LayerLocks&) = default;
};

// What the area copy takes.
struct CopyKinds {
    bool walls = true;
    bool tiles = true;
    bool objects = true;
    bool waypoints = true;

    friend bool operator==(const CopyKinds&, const CopyKinds&) = default;
};

struct EditorSettings {
    static constexpr std::size_t maxRecent = 10;

    // Map paths, most recent first: the current game folder's once
    // keepRecentOf has sorted them.
    std::vector<std::string> recent;
    // The recent maps of other game folders (before keepRecentOf: the
    // file's past the first ten), kept in the file after this folder's but
    // not shown.
    std::vector<std::string> otherRecent;
    float uiScale = 1.0f;
    // 0 dark, 1 medium, 2 light.
    int theme = 0;
    Layers layers;
    LayerLocks locks;
    qor::mapedit::KindFilter pick{true, true, false, true};
    // 0 box, 1 box along the floor's diagonals, 2 lasso.
    int regionShape = 0;
    // 0 off, 1 every 23 units, 2 every 11.5, 3 snapCustom.
    int snap = 0;
    float snapCustom = 8.0f;
    CopyKinds copyKinds;
    // 0 turns autosave off.
    int autosaveMinutes = 3;
    bool playFullWindow = false;
    bool floatingPanels = true;
    // The mods folder the program loads when no --mods-dir is given, from
    // the next start; empty: "mods" beside the program.
    std::string modsFolder;
    bool allowQorCoreFeatures = false;
    float scriptFontScale = 1.0f;
    // A map-script builtin's priority 0, 2 or 3; normal (1) is never stored.
    std::map<std::string, int, std::less<>> builtinPriority;
    int builtinSort = 0;
    bool builtinFavouritesOnly = false;
    std::vector<std::string> alwaysEditor;
    // The shortcut overrides as the command registry writes them.
    std::string bindings;

    using Log = std::function<void(const std::string&)>;

    // Fills the record from the file; a file that cannot be opened (or is
    // not a regular file, or is over 16 MiB) leaves it as it was.
    void read(const std::filesystem::path& path);
    void readText(std::string_view text);

    // Writes the whole file, its folders made first, through a temporary file
    // that replaces it. A failure keeps the old file and is logged, never
    // thrown: the log gets "map editor: settings not written: " and the reason
    // (standard error when no log is given).
    void write(const std::filesystem::path& path, const Log& log = {}) const;
    std::string text() const;

    // The path first, without duplicates, at most maxRecent entries.
    void addRecent(const std::string& path);
    // Keeps in `recent` the maps of both lists that are `ours`, in order, at
    // most maxRecent, and the others in otherRecent, at most three times that.
    void keepRecentOf(const std::function<bool(const std::string&)>& ours);

    friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

} // namespace qor::mapedit
