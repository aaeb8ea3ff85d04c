#include "mapedit/mod_model/mod_file_ops.h"

#include "mapedit/mod_access/mod_paths.h"
#include "mapedit/mod_model/mode_description.h"

#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

std::string outsideText(std::string_view name) {
    return "\"" + std::string(name) + "\" isn't a path inside the mod";
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

} // namespace

std::optional<std::string> readFileInMod(const Mod& mod, std::string_view name) {
    const auto path = qor::mapedit::modFilePath(mod.folder, name);
    if (!path)
        return std::nullopt;
    return readSmallFile(*path);
}

bool writeFileInMod(const Mod& mod, std::string_view name, std::string_view bytes, std::string& error) {
    const auto path = qor::mapedit::modFilePath(mod.folder, name);
    if (!path) {
        error = outsideText(name);
        return false;
    }
    if (bytes.size() > modSmallFileBytes) {
        error = "over the 1 MB a file the game reads";
        return false;
    }
    std::error_code ec;
    const fs::path confined = fs::weakly_canonical(mod.folder, ec);
    bool outside = false;
    if (replaceFile(*path, bytes, error, ec ? nullptr : &confined, &outside))
        return true;
    if (outside)
        error = outsideText(name);
    return false;
}

bool createFileInMod(const Mod& mod, std::string_view name, std::string_view bytes, std::string& error) {
    if (const auto path = qor::mapedit::modFilePath(mod.folder, name); path && pathExists(*path)) {
        error = std::string(name) + " is there already";
        return false;
    }
    return writeFileInMod(mod, name, bytes, error);
}

bool createFolderInMod(const Mod& mod, std::string_view name, std::string& error) {
    const auto path = qor::mapedit::modFilePath(mod.folder, name);
    if (!path) {
        error = outsideText(name);
        return false;
    }
    if (pathExists(*path)) {
        error = std::string(name) + " is there already";
        return false;
    }
    std::error_code ec;
    fs::create_directories(*path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

bool deleteInMod(const Mod& mod, std::string_view name, std::string& error) {
    if (name == "mode.json") {
        error = "mode.json is the mod itself: it stays";
        return false;
    }
    const auto path = qor::mapedit::modFilePath(mod.folder, name);
    if (!path) {
        error = outsideText(name);
        return false;
    }
    std::error_code ec;
    fs::remove_all(*path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

bool moveInMod(Mod& mod, std::string_view from, std::string_view to, std::string& error) {
    const auto source = qor::mapedit::modFilePath(mod.folder, from);
    if (!source) {
        error = outsideText(from);
        return false;
    }
    const auto target = qor::mapedit::modFilePath(mod.folder, to);
    if (!target) {
        error = outsideText(to);
        return false;
    }
    if (from == "mode.json") {
        error = "mode.json keeps its name (the game looks for it)";
        return false;
    }
    if (!pathExists(*source)) {
        error = std::string(from) + " isn't there";
        return false;
    }
    if (pathExists(*target)) {
        error = std::string(to) + " is there already";
        return false;
    }
    if (to.size() > from.size() && to.starts_with(from) && to[from.size()] == '/') {
        error = "a folder can't go inside itself";
        return false;
    }
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    fs::rename(*source, *target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }

    const qor::json::Value before = mod.document;
    bool changed = false;
    for (const auto& [key, fallback] : {std::pair<std::string_view, std::string_view>{"server", "server/main.luau"},
                                        std::pair<std::string_view, std::string_view>{"ui", ""}}) {
        const std::string value = stringOr(mod.document, key, fallback);
        if (value.empty())
            continue;
        std::string moved;
        if (value == from)
            moved = std::string(to);
        else if (value.size() > from.size() && value.starts_with(from) && value[from.size()] == '/')
            moved = std::string(to) + value.substr(from.size());
        else
            continue;
        setDescriptionKey(mod.document, key, qor::json::Value(std::string_view(moved)));
        changed = true;
    }
    if (!changed || mod.saveDescription(error))
        return true;
    // "mode.json" would name files that aren't there: the move goes back.
    mod.document = before;
    std::error_code back;
    fs::rename(*target, *source, back);
    if (back)
        error += "; and moving " + std::string(to) + " back to " + std::string(from) + " failed: " + back.message();
    else
        error += " (the move was undone)";
    return false;
}

} // namespace qor::mapedit
