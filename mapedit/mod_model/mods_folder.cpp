#include "mapedit/mod_model/mods_folder.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_model/mod_template.h"
#include "mapedit/mod_model/mode_description.h"
#include "modes/mods/manifest.h"
#include "modes/registry/registry.h"
#include "qor/json/json_writer.h"

#include <algorithm>
#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNewIdBytes = 24;
constexpr std::size_t kNameBytes = 32;

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace

std::vector<ModListEntry> listMods(const fs::path& modsFolder) {
    std::vector<ModListEntry> out;
    std::error_code ec;
    fs::directory_iterator it(modsFolder, ec);
    if (ec)
        return out;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code statusError;
        if (!fs::is_directory(it->status(statusError)) || statusError)
            continue;
        ModListEntry e;
        e.folder = it->path();
        e.id = folderName(e.folder);
        e.name = e.id;
        std::string error;
        const std::optional<Mod> mod = readMod(e.folder, error);
        if (!mod) {
            e.problem = error;
        } else {
            const ModeDescription d(mod->document);
            if (!d.id.empty())
                e.id = d.id;
            e.name = d.name.empty() ? e.id : d.name;
            if (const qor::json::Value* r = mod->document.find("reference"); r && r->kind == qor::json::Kind::Bool)
                e.reference = r->flag;
            e.problem = gameReaderProblem(*mod);
            e.mapPrefix = d.mapPrefix;
        }
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(),
              [](const ModListEntry& a, const ModListEntry& b) { return folderName(a.folder) < folderName(b.folder); });
    return out;
}

std::optional<Mod> createMod(const fs::path& modsFolder, std::string_view id, std::string_view name,
                             std::string& error) {
    if (!qor::modes::script::isKey(id) || id.size() > kNewIdBytes) {
        error = "an id is 1-24 of a-z, 0-9 and _";
        return std::nullopt;
    }
    const fs::path folder = modsFolder / std::string(id);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) {
        error = "mods/" + std::string(id) + " is there already";
        return std::nullopt;
    }
    const std::string shown = name.empty() ? std::string(id) : qor::mapedit::cutWholeCharacters(name, kNameBytes);
    qor::json::Value document = qor::json::Value::object();
    document.set("api", qor::json::Value(std::int32_t{1}));
    document.set("id", qor::json::Value(id));
    document.set("name", qor::json::Value(std::string_view(shown)));
    document.set("description", qor::json::Value("A new game mode."));
    document.set("players", qor::json::Value(std::vector<qor::json::Value>{qor::json::Value(std::int32_t{1}),
                                                                           qor::json::Value(std::int32_t{16})}));
    document.set("stockClients", qor::json::Value(true));
    document.set("levels", qor::json::Value("mapFiles"));
    document.set("server", qor::json::Value("server/main.luau"));
    document.set("ui", qor::json::Value("ui/main.luau"));
    if (!replaceFile(folder / "mode.json", qor::json::write(document), error))
        return std::nullopt;
    for (const TemplateFile& f : newModFiles)
        if (!replaceFile(folder / fs::path(std::string(f.name)), f.text, error))
            return std::nullopt;
    fs::create_directories(folder / "assets", ec);
    return readMod(folder, error);
}

std::string checkMapPrefix(std::string_view prefix, const fs::path& modsFolder, const fs::path& ownFolder,
                           const qor::modes::Registry& registry, std::string_view ownId) {
    if (prefix.empty())
        return {};
    if (prefix.size() < 2 || prefix.size() > 3 ||
        !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return "a map prefix is 2-3 capital letters (A-Z)";
    const std::string p(prefix);
    for (const ModListEntry& e : listMods(modsFolder))
        if (e.mapPrefix == p && !sameFolder(e.folder, ownFolder))
            return "mods/" + folderName(e.folder) + " names its maps " + p + "_ too";
    for (const qor::modes::ModeEntry* m : registry.list())
        if (m->id != ownId && m->ownsMapName && m->ownsMapName(p + "_1"))
            return "the mode " + m->name + " names its maps " + p + "_...";
    return {};
}

} // namespace qor::mapedit
