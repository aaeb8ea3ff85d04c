#pragma once
// A rules file (".rul") as the host reads it: what each mode's games end up
// without, and every line the host's reader passes over (a header it won't
// take as a section, a line that is no rule it can apply), by line number.

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/game_files.h"

#include "server/host/rules_files.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace videotools::content {

// What a game of that mode keeps under the text, exactly as the host reads
// the same text from a rules file.
qor::server::RuleSet rulesForMode(std::string_view text, std::uint32_t mode, const qor::things::ThingDb& things);

// Needs the game's thing.bin (the spells); without it the single problem
// says so. A text that holds console commands (a quest's start, a map's
// rules that load another) keeps what each mode's games read from its set
// lines, and its other lines are checked as the console runs them
// (checkCommandFile, with `file`).
TextCheck checkRuleSet(std::string_view text, const GameFiles& files, const std::filesystem::path& file = {});

} // namespace videotools::content
