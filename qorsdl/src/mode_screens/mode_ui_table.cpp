#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "qorsdl/src/mode_screens/coop_screen.h"
#include "qorsdl/src/mode_screens/delve_screen.h"
#include "qorsdl/src/mode_screens/script_mode_ui.h"
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/client/script_ui_client.h"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace qorsdl {

std::vector<ModeUiEntry>& modeUis() {
    static std::vector<ModeUiEntry> table;
    return table;
}

const ModeUiEntry* findModeUi(std::string_view name) {
    for (const ModeUiEntry& entry : modeUis())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool isModeSwitch(std::string_view word) {
    for (const ModeUiEntry& entry : modeUis())
        if (std::find(entry.switches.begin(), entry.switches.end(), word) != entry.switches.end())
            return true;
    return false;
}

void registerModeUisOnce() {
    // std::call_once reports a failure of its own as std::system_error.
    static std::once_flag once;
    std::call_once(once, [] {
        // The built-in modes' screens in the registry's order: the Delving
        // mode's, the Tide's, the co-op campaign's.
        registerModeUi_delve(modeUis());
        registerModeUi_tide(modeUis());
        registerModeUi_coop(modeUis());
    });
}

void registerScriptModeUi(std::vector<ModeUiEntry>& table) {
    ModeUiEntry entry;
    entry.name = "@script-ui";
    entry.makeUi = [](ModeScreenLink& link) -> std::unique_ptr<ModeUi> { return std::make_unique<ScriptModeUi>(link); };
    entry.makeClient = [](qor::client::HeadlessClient& client) -> std::unique_ptr<qor::modes::ClientMode> {
        auto ui = std::make_unique<qor::modes::script::ScriptUiClient>(client, qor::modes::script::LuauVm::Limits{});
        ui->setLog([](const std::string& line) { SDL_Log("%s", line.c_str()); });
        return ui;
    };
    table.push_back(std::move(entry));
}

std::filesystem::path modePlayersFolder(const std::filesystem::path& base, std::string_view mode) {
    const ModeUiEntry* entry = findModeUi(mode);
    if (!entry || !entry->campaign)
        return base;
    std::filesystem::path folder = base / entry->campaign->folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder / "Save", ignored);
    return folder;
}

std::string classOptionText(std::uint8_t playerClass) {
    return std::to_string(static_cast<unsigned>(playerClass));
}

} // namespace qorsdl
