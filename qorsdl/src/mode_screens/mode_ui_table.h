#pragma once

// The table of mode screen kinds, filled once at start-up before the
// application exists and read-only after: each kind's name (a built-in mode's
// id, or "@script-ui" for the one screen of every scripted mode), how to
// make its screen and, where the client has none, its mode object, the
// test switches that start its fake scenes, and the characters folder of a
// mode that keeps its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class HeadlessClient;
}
namespace qor::modes {
class ClientMode;
}

namespace qorsdl {

class ModeUi;
class ModeScreenLink;

struct ModeUiEntry {
    struct Campaign {
        std::filesystem::path folder; // under the players folder
        std::string label;            // for the hosting log line
        std::function<std::string(std::uint8_t)> describe;
    };

    std::string name;
    std::function<std::unique_ptr<ModeUi>(ModeScreenLink&)> makeUi;
    std::vector<std::string> switches;
    std::optional<Campaign> campaign;
    std::function<std::unique_ptr<qor::modes::ClientMode>(qor::client::HeadlessClient&)> makeClient;
};

// The process's table, made on first use.
std::vector<ModeUiEntry>& modeUis();
// The first entry of exactly that name (bytes, case counts), or null.
const ModeUiEntry* findModeUi(std::string_view name);
// Whether the word is exactly one of any entry's switches.
bool isModeSwitch(std::string_view word);
// The built-in modes' screens, once per process (throws std::system_error
// when the once-flag fails).
void registerModeUisOnce();
// Appends the "@script-ui" entry.
void registerScriptModeUi(std::vector<ModeUiEntry>& table);

// The players folder of a mode: for a mode with its own characters the base
// joined with its folder (whose "Save" folder is made, failure ignored),
// else the base.
std::filesystem::path modePlayersFolder(const std::filesystem::path& base, std::string_view mode);

// The class as the "class" option's text: decimal, no leading zeros.
std::string classOptionText(std::uint8_t playerClass);

} // namespace qorsdl
