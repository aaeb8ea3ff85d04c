#pragma once

// The one process-wide table of game modes. Entries are never changed after
// they are added and never destroyed before the program exits (a removed
// entry is retired), so the pointers find and list hand out stay valid and
// may be used without the lock from any thread.

#include "modes/registry/mode_entry.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qor::modes {

class Registry {
public:
    // Checks the entry, then moves it in, in order of `order` then id.
    // Throws std::invalid_argument (the entry untouched, the registry
    // unchanged): an empty id, a code no mode message can use, an id
    // registered already (letter case ignored), a code another mode has.
    void add(ModeEntry&& entry);
    const ModeEntry* find(std::string_view id) const;
    std::vector<const ModeEntry*> list() const;
    // Retires every live entry with the id; whether there was one.
    bool remove(std::string_view id);
    // Whether some mode claims the map name. The claims run under the lock:
    // an ownsMapName must not call back into the registry.
    bool isModeMap(std::string_view mapName) const;

    ~Registry();

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ModeEntry>> entries_;
    std::vector<std::unique_ptr<ModeEntry>> retired_;
};

// The process-wide registry, made on first use.
Registry& registry();

// Ids compared with the ASCII letters folded.
bool sameId(std::string_view a, std::string_view b);

} // namespace qor::modes
