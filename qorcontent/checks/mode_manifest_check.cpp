#include "qorcontent/checks/mode_manifest_check.h"

#include "modes/mods/manifest.h"
#include "modes/mods/package.h"

#include <fmt/format.h>

#include <string>
#include <system_error>

namespace videotools::content {

namespace fs = std::filesystem;

namespace {

// A script path is tested only inside the mod's folder: a path that climbs
// out of it, or a link that leads out, is one the game won't load.
void checkScript(const fs::path& folder, const std::string& path, TextCheck& check) {
    if (path.empty())
        return;
    const std::string leadsOut = fmt::format("{} leads out of the mod's folder (QoR Core won't load it)", path);
    if (!qor::modes::script::isInsidePath(path)) {
        check.problems.push_back(leadsOut);
        return;
    }
    const fs::path file = folder / fs::path(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status))
        check.problems.push_back(fmt::format("{} isn't in the mod's folder", path));
    else if (!qor::modes::script::isReallyInside(folder, file))
        check.problems.push_back(leadsOut);
}

} // namespace

TextCheck checkModeManifest(std::string_view text, const fs::path& folder) {
    TextCheck check;
    const qor::modes::script::ModeManifestResult read = qor::modes::script::readModeManifest(text);
    if (!read.manifest) {
        check.problems.push_back("QoR Core won't list this mode: " + read.error);
        return check;
    }
    const qor::modes::script::ModeManifest& m = *read.manifest;
    check.facts.emplace_back("Mode", fmt::format("{} (\"{}\")", m.name, m.id));
    if (!m.description.empty())
        check.facts.emplace_back("Description", m.description);
    check.facts.emplace_back("Players", fmt::format("{} to {}", m.minPlayers, m.maxPlayers));
    check.facts.emplace_back("Stock players", m.stockClients ? "can join (GAME.EXE)" : "can't: QoR Core players only");
    check.facts.emplace_back("Server script", m.server);
    check.facts.emplace_back("UI script", m.ui.empty() ? std::string("none (text only)") : m.ui);
    if (!folder.empty()) {
        checkScript(folder, m.server, check);
        checkScript(folder, m.ui, check);
    }
    return check;
}

} // namespace videotools::content
