#include "mapedit/mod_access/mod_paths.h"

#include "mapedit/mod_access/mod_file_name.h"

#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

bool liesInside(const fs::path& folder, const fs::path& path) {
    try {
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(folder, ec);
        if (ec)
            return false;
        const fs::path full = fs::weakly_canonical(path, ec);
        if (ec)
            return false;
        auto b = base.begin();
        auto f = full.begin();
        for (; b != base.end(); ++b, ++f) {
            // A trailing empty component of a folder given with a final '/'.
            if (b->empty() && std::next(b) == base.end())
                break;
            if (f == full.end() || *f != *b)
                return false;
        }
        for (; f != full.end(); ++f)
            if (!f->empty())
                return true;
        return false;
    } catch (...) {
        return false;
    }
}

std::optional<fs::path> modFilePath(const fs::path& folder, std::string_view name) {
    if (!isModFileName(name))
        return std::nullopt;
    try {
        fs::path candidate = folder / fs::path(std::string(name));
        if (!liesInside(folder, candidate))
            return std::nullopt;
        return candidate;
    } catch (...) {
        return std::nullopt;
    }
}

std::string slashPath(const fs::path& path) {
    std::string out;
    bool separate = false;
    for (const fs::path& part : path) {
        if (part == "/") {
            out += '/';
            separate = false;
            continue;
        }
        if (separate)
            out += '/';
        out += part.string();
        separate = true;
    }
    return out;
}

} // namespace qor::mapedit
