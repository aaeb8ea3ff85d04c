#include "mapedit/mod_model/mod_document.h"

#include "mapedit/mod_access/mod_file_write.h"
#include "mapedit/mod_access/mod_paths.h"
#include "modes/mods/manifest.h"
#include "qor/core/files.h"
#include "qor/json/json_reader.h"
#include "qor/json/json_writer.h"

#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

std::string folderName(const fs::path& folder) {
    fs::path p = folder;
    if (p.filename().empty() && p.has_parent_path())
        p = p.parent_path();
    return qor::mapedit::slashPath(p.filename());
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > modSmallFileBytes)
        return std::nullopt;
    // Opened without waiting (a FIFO is refused); a file grown since its
    // size was read past the limit is refused too.
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(path, modSmallFileBytes);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool replaceFile(const fs::path& path, std::string_view bytes, std::string& error, const fs::path* confinedTo,
                 bool* outside) {
    const std::string name = path.filename().string();
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const qor::mapedit::ReplaceResult r = qor::mapedit::replaceThroughTemporary(
        path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), confinedTo);
    switch (r.failure) {
        case qor::mapedit::ReplaceResult::None:
            return true;
        case qor::mapedit::ReplaceResult::Outside:
            if (outside)
                *outside = true;
            error = "can't write " + name;
            return false;
        case qor::mapedit::ReplaceResult::Writing:
            error = "can't write " + name;
            return false;
        case qor::mapedit::ReplaceResult::Renaming:
            error = "can't write " + name + ": " + r.error.message();
            return false;
    }
    return false;
}

bool Mod::saveDescription(std::string& error) const {
    return replaceFile(folder / "mode.json", qor::json::write(document), error);
}

std::optional<Mod> readMod(const fs::path& folder, std::string& error) {
    const fs::path file = folder / "mode.json";
    const std::optional<std::string> text = readSmallFile(file);
    if (!text) {
        std::error_code ec;
        if (fs::is_regular_file(fs::status(file, ec)) && fs::file_size(file, ec) > modSmallFileBytes && !ec)
            error = "mode.json is over the 1 MB the game reads";
        else
            error = "no mode.json in " + folderName(folder);
        return std::nullopt;
    }
    qor::json::Value document;
    try {
        document = qor::json::parse(*text);
    } catch (const qor::json::ParseError& e) {
        error = std::string("mode.json: ") + e.what();
        return std::nullopt;
    }
    if (document.kind != qor::json::Kind::Object) {
        error = "mode.json must hold one object";
        return std::nullopt;
    }
    return Mod{folder, std::move(document)};
}

std::string gameReaderProblem(const Mod& mod) {
    const qor::modes::script::ModeManifestResult r =
        qor::modes::script::readModeManifest(qor::json::write(mod.document));
    return r.manifest ? std::string() : r.error;
}

} // namespace qor::mapedit
