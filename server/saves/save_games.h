#pragma once

// Solo games saved and loaded in the stock save folders: the working save
// ("Save/WORKING": one folder per kept map and "Player.plr") written by
// every save and copied into a named slot, and a slot copied back into it
// and applied to the host player by a load.

#include "qor/crypto/key_table.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace qor::server {

class ServerObject;
class Simulation;

struct SaveTarget {
    // The folder that holds "Save".
    std::filesystem::path gameFolder;
    // Called with the written character file's path to add the front end's
    // part; false fails the save.
    std::function<bool(const std::filesystem::path&)> playerFileHook;
};

// Saves under the folder `name` ("WORKING", "AUTOSAVE" or a slot); `at` is
// the exit the player leaves through, or null. False (and only false) on
// any failure: no host player, a dead one, an empty name, a name or current
// map name that is not a plain file name, a folder, map or character file
// that cannot be written, the front end's part refused, the copy into the
// slot failed.
bool saveGame(Simulation& sim, const SaveTarget& target, std::string_view name, ServerObject* at,
              const StockKeys& keys = {});

// Loads the save `name` ("WORKING" or a slot folder): the slot's character
// file is read and checked before anything is touched, then the slot
// replaces the working save, the migrants and the player's Pixies leave,
// the file is applied to the host player and the saved map is asked for.
bool loadGame(Simulation& sim, const std::filesystem::path& saveRoot, std::string_view name,
              const StockKeys& keys = {});

// Has the host client read its part of a character file; in a solo game the
// creature command it hands back goes into the player's record and to his
// client. True without a host client.
bool restoreClientPart(Simulation& sim, ServerObject& player, const std::filesystem::path& playerFile);

} // namespace qor::server
