#include "modes/loader/mode_loader.h"

#include "modes/coop/coop_entry.h"
#include "modes/delve/delve_mode.h"
#include "modes/mods/assets.h"
#include "modes/mods/generated_maps.h"
#include "modes/mods/package.h"
#include "modes/server/generation.h"
#include "modes/server/scripted_mode.h"
#include "modes/store/mod_records.h"
#include "modes/tide/tide_mode.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace qor::modes {

namespace {

using Registration = void (*)(Registry&);

// The built-in modes join here, in this order: the Delving mode, the Tide
// mode, the co-op campaign.
constexpr Registration kBuiltins[] = {registerMode_delve, registerMode_tide, registerMode_coop};

bool isFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A content pack shares the mods folder with the game modes: a folder with
// a "content" folder and no "mode.json" is a pack, which the content
// packs' own loading takes, and no mode that lacks its description.
bool isContentPackOnly(const std::filesystem::path& folder) {
    std::error_code ec;
    return isFolder(folder / "content") &&
           !std::filesystem::exists(std::filesystem::symlink_status(folder / "mode.json", ec));
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sameId(a, b);
}

} // namespace

void registerBuiltinModes() {
    static std::once_flag once;
    std::call_once(once, [] {
        Registry& table = registry();
        for (Registration add : kBuiltins)
            if (add)
                add(table);
    });
}

LoadReport loadMods(const std::filesystem::path& modsFolder, Registry& table) {
    LoadReport report;
    if (!isFolder(modsFolder))
        return report;
    std::vector<std::filesystem::path> folders;
    {
        std::error_code ec;
        std::filesystem::directory_iterator it(modsFolder, ec);
        if (!ec)
            for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
                if (ec)
                    throw std::filesystem::filesystem_error("listing the mods", modsFolder, ec);
                if (isFolder(it->path()) && !isContentPackOnly(it->path()))
                    folders.push_back(it->path());
            }
        if (ec)
            throw std::filesystem::filesystem_error("listing the mods", modsFolder, ec);
    }
    std::sort(folders.begin(), folders.end());
    if (folders.size() > kMaxMods) {
        for (std::size_t i = kMaxMods; i < folders.size(); ++i)
            report.problems.push_back({folders[i], "more than 64 mods: left out"});
        folders.resize(kMaxMods);
    }
    for (const std::filesystem::path& folder : folders) {
        const auto refuse = [&](std::string message) { report.problems.push_back({folder, std::move(message)}); };
        auto package = std::make_shared<script::ModPackage>();
        package->folder = folder;
        std::error_code ec;
        const std::optional<std::string> text =
            std::filesystem::exists(folder / "mode.json", ec) ? package->read("mode.json") : std::nullopt;
        if (!text) {
            refuse("no mode.json");
            continue;
        }
        script::ModeManifestResult read = script::readModeManifest(*text);
        if (!read.manifest) {
            refuse(std::move(read.error));
            continue;
        }
        package->manifest = std::move(*read.manifest);
        const script::ModeManifest& m = package->manifest;
        if (!package->read(m.server)) {
            refuse("no " + m.server);
            continue;
        }
        if (m.uiApi > 1 && !m.ui.empty())
            if (std::string problem = script::checkModAssets(folder / "assets"); !problem.empty()) {
                refuse(std::move(problem));
                continue;
            }
        ModeEntry entry;
        static_cast<ModeInfo&>(entry) = static_cast<const ModeInfo&>(m);
        entry.opcodes.clear();
        entry.switchName.clear();
        entry.ownsMapName = nullptr;
        entry.unlisted = false;
        // The mode lists mark the rows of mods.
        entry.listFlag = true;
        // The mod's generator modules (its "gen" folder) are read and compiled
        // by each loading of its scripts, and only for a mod with a map prefix.
        entry.makeServer = [package](const ServerContext& context) {
            return script::makeScriptedMode(package, context);
        };
        // A host that keeps records makes the mod's table with this; the
        // in-process host keeps none for a mod.
        entry.openRecords = [id = m.id](const std::filesystem::path& where) -> std::shared_ptr<ModeRecords> {
            return std::make_shared<script::ModRecords>(where / (id + "_records.txt"));
        };
        if (!m.mapPrefix.empty()) {
            const std::string probe = m.mapPrefix + "_0A";
            const ModeEntry* taken = nullptr;
            for (const ModeEntry* live : table.list())
                if ((!live->mapPrefix.empty() && sameLetters(live->mapPrefix, m.mapPrefix)) ||
                    (live->ownsMapName && live->ownsMapName(probe))) {
                    taken = live;
                    break;
                }
            if (taken) {
                refuse("\"mapPrefix\" " + m.mapPrefix + " is the mode " + taken->id + "'s");
                continue;
            }
            entry.ownsMapName = [prefix = m.mapPrefix](std::string_view name) {
                return script::prefixOwnsMapName(prefix, name);
            };
            entry.removeGeneratedMaps = [prefix = m.mapPrefix](const std::filesystem::path& maps) {
                return script::removeGeneratedMapFolders(maps, prefix);
            };
            // Builds a mode abandoned while they ran are waited for at exit.
            entry.atQuit = [] { script::drainParkedBuilds(); };
            entry.listMaps = [prefix = m.mapPrefix](const std::filesystem::path& maps) {
                std::vector<std::string> names;
                std::error_code lec;
                std::filesystem::directory_iterator it(maps, lec);
                for (const std::filesystem::directory_iterator end; !lec && it != end; it.increment(lec))
                    if (script::prefixOwnsMapName(prefix, it->path().filename().string()))
                        names.push_back(it->path().filename().string());
                std::sort(names.begin(), names.end());
                return names;
            };
        }
        const std::string id = m.id;
        try {
            table.add(std::move(entry));
        } catch (const std::invalid_argument&) {
            refuse("the id \"" + id + "\" is another mode's");
            continue;
        }
        report.loaded.push_back(id);
    }
    return report;
}

LoadReport reloadMods(const std::filesystem::path& modsFolder, Registry& table, const LoadReport& previous) {
    for (const std::string& id : previous.loaded)
        table.remove(id);
    return loadMods(modsFolder, table);
}

std::vector<std::string> describeLoad(const LoadReport& report) {
    std::vector<std::string> lines;
    for (const std::string& id : report.loaded)
        lines.push_back("mods: " + id + " loaded");
    for (const LoadProblem& p : report.problems)
        lines.push_back("mods: " + p.folder.filename().string() + ": " + p.message);
    return lines;
}

std::filesystem::path defaultModsDir(const std::filesystem::path& base) {
    return base / "mods";
}

} // namespace qor::modes
