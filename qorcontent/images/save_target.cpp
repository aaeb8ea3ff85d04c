#include "qorcontent/images/save_target.h"

#include "qor/core/ascii_case.h"

#include <system_error>

namespace videotools {
namespace {

namespace fs = std::filesystem;

// The absolute, weakly canonical form, or an empty path when it can't be had.
fs::path canonicalOrEmpty(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    fs::path out = fs::weakly_canonical(absolute, ec);
    if (ec)
        return {};
    return out;
}

bool knownToExist(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::status_known(status) && status.type() != fs::file_type::not_found;
}

using qor::lowerAscii;

bool holdsGameProgram(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        if (lowerAscii(it->path().filename().string()) == "game.exe")
            return true;
    }
    return false;
}

} // namespace

bool sameFile(const fs::path& a, const fs::path& b) {
    if (knownToExist(a) && knownToExist(b)) {
        std::error_code ec;
        const bool same = fs::equivalent(a, b, ec);
        return !ec && same;
    }
    const fs::path ca = canonicalOrEmpty(a), cb = canonicalOrEmpty(b);
    return !ca.empty() && !cb.empty() && ca == cb;
}

std::string checkSaveTarget(const fs::path& target, const std::vector<fs::path>& openFiles,
                            const std::vector<fs::path>& gameFolders) {
    const fs::path name = target.filename();
    if (target.empty() || name.empty() || name == "." || name == "..")
        return "no file name given";
    for (const fs::path& open : openFiles)
        if (!open.empty() && sameFile(target, open))
            return target.native() + " is an open file; save to a new one";

    std::error_code ec;
    fs::path folder;
    const fs::path absolute = fs::absolute(target, ec);
    if (!ec) {
        folder = fs::weakly_canonical(absolute.parent_path(), ec);
        if (ec)
            folder.clear();
    }
    if (folder.empty())
        return {};
    for (const fs::path& game : gameFolders)
        if (!game.empty() && sameFile(folder, game))
            return folder.native() + " is the game's folder; save somewhere else (a copy of the game, say)";
    if (holdsGameProgram(folder))
        return folder.native() + " holds GAME.EXE (a game install); save somewhere else";
    return {};
}

} // namespace videotools
