#include "mapedit/mod_model/mod_listing.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_model/mod_file_ops.h"
#include "modes/mods/manifest.h"
#include "qor/json/json_writer.h"

#include <algorithm>
#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t copyIdBytes = 24;
constexpr std::size_t copyNameBytes = 32;
// Folders deeper than this below the mod folder are listed, not entered.
constexpr int listedDepthCap = 6;

// A path that names nothing; one whose status can't be read counts as free.
bool nothingAt(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec)
        return true;
    return status.type() == fs::file_type::not_found;
}

// Part by part: folder parts before a file part, then bytes, then length.
bool listedBefore(const ModFileEntry& a, const ModFileEntry& b) {
    std::string_view x = a.name, y = b.name;
    while (true) {
        const std::size_t xs = x.find('/'), ys = y.find('/');
        const std::string_view xp = x.substr(0, xs), yp = y.substr(0, ys);
        const bool xFolder = xs != std::string_view::npos || a.folder;
        const bool yFolder = ys != std::string_view::npos || b.folder;
        if (xFolder != yFolder)
            return xFolder;
        if (xp != yp)
            return xp < yp; // string_view compares as unsigned bytes
        if (xs == std::string_view::npos || ys == std::string_view::npos)
            return xs == std::string_view::npos && ys != std::string_view::npos;
        x.remove_prefix(xs + 1);
        y.remove_prefix(ys + 1);
    }
}

} // namespace

std::vector<ModFileEntry> listModFiles(const fs::path& folder) {
    std::vector<ModFileEntry> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec)
        return out;
    for (const fs::recursive_directory_iterator end; it != end && out.size() < modListingCap; it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        std::error_code sc;
        const fs::file_status own = entry.symlink_status(sc);
        if (sc || fs::is_symlink(own)) {
            if (fs::is_directory(own))
                it.disable_recursion_pending();
            continue;
        }
        const bool isFolder = fs::is_directory(entry.status(sc));
        if (isFolder && it.depth() > listedDepthCap)
            it.disable_recursion_pending();
        std::error_code rc;
        const fs::path relative = entry.path().lexically_relative(folder);
        if (relative.empty())
            continue;
        std::string name = relative.generic_string();
        if (name.empty() || name.ends_with(".saving"))
            continue;
        ModFileEntry e{std::move(name), isFolder, 0};
        if (!isFolder) {
            const std::uintmax_t size = entry.file_size(rc);
            e.size = rc ? 0 : static_cast<std::uint64_t>(size);
        }
        out.push_back(std::move(e));
    }
    if (ec)
        ec.clear();
    std::sort(out.begin(), out.end(), listedBefore);
    return out;
}

std::string freeCopyId(const fs::path& modsFolder, std::string_view id) {
    for (int n = 1; n <= 999; ++n) {
        const std::string suffix = n == 1 ? std::string("_copy") : "_copy" + std::to_string(n);
        // Ids are ASCII by rule, so a byte cut never splits a character.
        const std::size_t keep = std::min(id.size(), copyIdBytes - suffix.size());
        std::string candidate = std::string(id.substr(0, keep)) + suffix;
        if (nothingAt(modsFolder / candidate))
            return candidate;
    }
    return std::string(id);
}

std::string copyName(std::string_view referenceName) {
    std::string name(referenceName);
    if (const std::size_t at = name.find(" (reference)"); at != std::string::npos)
        name.resize(at);
    name += " (copy)";
    return qor::mapedit::cutWholeCharacters(name, copyNameBytes);
}

std::optional<Mod> copyReferenceMod(const ModListEntry& entry, const fs::path& modsFolder, std::string_view newId,
                                    std::string_view newName, std::string& error) {
    if (!qor::modes::script::isKey(newId) || newId.size() > copyIdBytes) {
        error = "an id is 1-24 of a-z, 0-9 and _";
        return std::nullopt;
    }
    const std::optional<Mod> source = readMod(entry.folder, error);
    if (!source)
        return std::nullopt;
    const fs::path target = modsFolder / std::string(newId);
    if (!nothingAt(target)) {
        error = "mods/" + std::string(newId) + " is there already";
        return std::nullopt;
    }
    for (const ModFileEntry& e : listModFiles(entry.folder)) {
        if (e.folder) {
            std::error_code ignored;
            fs::create_directories(target / fs::path(e.name), ignored);
            continue;
        }
        if (e.name == "mode.json")
            continue;
        const std::optional<std::string> bytes = readFileInMod(*source, e.name);
        std::string writeError;
        if (!bytes || !replaceFile(target / fs::path(e.name), *bytes, writeError, &modsFolder)) {
            error = "can't copy " + e.name + (writeError.empty() ? std::string() : ": " + writeError);
            return std::nullopt;
        }
    }
    qor::json::Value document = source->document;
    document.set("id", qor::json::Value(newId));
    const std::string name =
        newName.empty() ? std::string(newId) : qor::mapedit::cutWholeCharacters(newName, copyNameBytes);
    document.set("name", qor::json::Value(std::string_view(name)));
    document.remove("reference");
    if (!replaceFile(target / "mode.json", qor::json::write(document), error, &modsFolder))
        return std::nullopt;
    return readMod(target, error);
}

} // namespace qor::mapedit
