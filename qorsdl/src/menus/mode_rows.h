#pragma once

// The rows of the menus' list of special games: every hostable mode of the
// mode registry, the quest, the map editor and the mods that did not load,
// with what each row shows, its key across openings of the list, and the
// values of a mode's options as the list reads, shows and steps them.

#include "modes/loader/mode_loader.h"
#include "modes/registry/mode_entry.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

// Which list: "Host Custom" from the game list, "Game Modes" from the main menu.
enum class ModeListFor : std::int32_t { HostCustom = 0, GameModes = 1 };

struct ModeRow {
    enum Kind : std::int32_t { Mode = 0, BrokenMod = 1, Quest = 2, MapEditor = 3 };

    std::int32_t kind = Mode;
    std::string id; // the mode's id, or a broken mod's folder name
    std::string name;
    std::string description; // a broken mod's: its error
    std::string players;
    std::string stockClients;
    std::string levels;
    bool ownCharacters = false;
    bool fromMod = false;
    std::vector<qor::modes::ModeOption> options;
};

// A mode's option values the player changed: key to decimal text.
using ModeSettings = std::map<std::string, std::string>;

// The rows from these entries (in registry order) and this load's failures.
std::vector<ModeRow> buildRows(ModeListFor list, const std::vector<const qor::modes::ModeEntry*>& entries,
                               const qor::modes::LoadReport& lastLoad);
// From the process's registry and the last mods load.
std::vector<ModeRow> buildRows(ModeListFor list);

std::string rowKey(const ModeRow& row);
// The row to select for a remembered key; the quest's when none matches.
std::int32_t indexOfKey(const std::vector<ModeRow>& rows, std::string_view key);

std::int32_t optionValue(const ModeSettings& settings, const qor::modes::ModeOption& option);
std::string optionText(const qor::modes::ModeOption& option, std::int32_t value);
std::int32_t stepOption(const qor::modes::ModeOption& option, std::int32_t value, int step);

} // namespace qorsdl
