#pragma once

// Recovery copies of unsaved work. Each copy belongs to the map file it is
// the unsaved work of (none for a new map) and to the game folder it was
// edited in: a copy in the per-user recovery folder is a map image and a
// small text record beside it naming both, so the next start offers the
// copies of its own game folder, and a map's copy goes when the map is saved.

#include "mapedit/base/places.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct RecoveryCopy {
    // The map image (".map") and its record (".txt") in the recovery folder.
    std::filesystem::path copy;
    std::filesystem::path record;
    // The map file the work came from; empty for a map never saved.
    std::filesystem::path map;
    std::filesystem::path gameFolder;
    // What the offer calls the map.
    std::string name;
    // Seconds since 1970, UTC.
    std::int64_t savedAt = 0;
    // The mark of the editor that wrote it (its RecoveryClaim's id); empty
    // for a copy written without one.
    std::string heldBy;
};

// A running editor's mark on the copies it writes: a lock file in the
// recovery folder, locked while the claim lives (the system lets go of it
// when the process ends, however it ends). A copy whose mark is still
// locked is another running editor's work in progress, not work to recover.
class RecoveryClaim {
public:
    // Makes the folder when missing; throws std::system_error when the lock
    // file can't be made.
    explicit RecoveryClaim(const std::filesystem::path& folder);
    ~RecoveryClaim();
    RecoveryClaim(const RecoveryClaim&) = delete;
    RecoveryClaim& operator=(const RecoveryClaim&) = delete;
    const std::string& id() const { return id_; }

private:
    std::filesystem::path path_;
    std::string id_;
    int fd_ = -1;
};

// Whether the mark of that id in the folder is held by a running editor.
bool recoveryClaimHeld(const std::filesystem::path& folder, const std::string& id);
// Whether the copy (of that recovery folder) is the work of an editor still
// running: not to be offered, nor removed, by another.
bool heldByRunningEditor(const std::filesystem::path& folder, const RecoveryCopy& copy);

// The file stem of the copy of a map in a game folder: the name when it is
// a plain file name (else "untitled"), "-" and eight hex digits that tell
// the map and game folder apart.
std::string recoveryStem(const std::filesystem::path& gameFolder, const std::filesystem::path& map,
                         const std::string& name);

// Writes the image and then its record into the folder (made when missing),
// each replacing the map's earlier copy, marked with the claim when one is
// given; beside the map's copy instead when another running editor holds
// that one. Throws std::system_error; a path with a line break is
// std::invalid_argument.
RecoveryCopy writeRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& gameFolder,
                               const std::filesystem::path& map, const std::string& name,
                               const std::vector<std::uint8_t>& image, std::int64_t savedAt,
                               const RecoveryClaim* claim = nullptr);

// The copies whose record names this game folder and whose image is there,
// newest first. Unreadable records and files without one are passed over;
// the copies of editors still running are listed too.
std::vector<RecoveryCopy> listRecoveryCopies(const std::filesystem::path& folder,
                                             const std::filesystem::path& gameFolder);

// The copy of one map of the game folder (an empty map: a never saved one).
std::optional<RecoveryCopy> findRecoveryCopy(const std::filesystem::path& folder,
                                             const std::filesystem::path& gameFolder, const std::filesystem::path& map);

// Removes the image and its record; never throws.
void removeRecoveryCopy(const RecoveryCopy& copy);

// "02:56": the local time of day the copy was written.
std::string recoveryTime(std::int64_t savedAt);
// "RKeep01 has unsaved work from 02:56: recover?"
std::string recoveryQuestion(const RecoveryCopy& copy);

} // namespace qor::mapedit
