#include "qor/player/save_folder_operations.h"

#include "qor/core/files.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace qor::player {

namespace fs = std::filesystem;

namespace {

constexpr const char* playerFileName = "Player.plr";

fs::path saveFolder(const fs::path& saveRoot, std::string_view name) {
    return saveRoot / "Save" / std::string(name);
}

// Entries as they are, links not followed.
bool isRealFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

bool isRealFile(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool isLink(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::symlink;
}

std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    return out;
}

// Empties a map folder: every entry that is not a real folder goes (links
// as links), then the folder itself when nothing is left.
void removeMapFolder(const fs::path& folder) {
    std::error_code ec;
    for (const fs::path& entry : listFolder(folder))
        if (!isRealFolder(entry))
            fs::remove(entry, ec);
    fs::remove(folder, ec);
}

// Removes the contents of a save folder the way removeSaveFolder does.
void emptySaveFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove(folder / playerFileName, ec);
    for (const fs::path& entry : listFolder(folder)) {
        if (isRealFolder(entry)) {
            removeMapFolder(entry);
        } else if (isLink(entry)) {
            // A link where a map folder would be: the link goes, what it
            // points to stays. A link to a file is a stray file: it stays.
            if (fs::is_directory(entry, ec))
                fs::remove(entry, ec);
        }
    }
}

// A folder name beside the target that no slot uses.
fs::path freshSibling(const fs::path& target, std::string_view what) {
    static std::atomic<unsigned> counter{0};
    const std::string name = "." + target.filename().string() + "." + std::string(what) + "-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return target.parent_path() / name;
}

bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Copies Player.plr and the files of the map folders into `copy`, which
// exists and is empty. Links in the source are not followed.
bool copyContents(const fs::path& source, const fs::path& copy) {
    if (!isRealFile(source / playerFileName) || !copyFile(source / playerFileName, copy / playerFileName))
        return false;
    for (const fs::path& entry : listFolder(source)) {
        if (!isRealFolder(entry))
            continue;
        const fs::path mapCopy = copy / entry.filename();
        std::error_code ec;
        if (!fs::create_directory(mapCopy, ec) || ec)
            return false;
        for (const fs::path& file : listFolder(entry))
            if (isRealFile(file) && !copyFile(file, mapCopy / file.filename()))
                return false;
    }
    return true;
}

// Puts `copy` where `target` is. The old target (a folder or a link) ends up
// under `copy`'s name; false when nothing was swapped.
bool swapIn(const fs::path& copy, const fs::path& target, bool targetExists) {
    if (!targetExists)
        return ::rename(copy.c_str(), target.c_str()) == 0;
    if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without atomic exchange: two renames.
    const fs::path aside = freshSibling(target, "old");
    if (::rename(target.c_str(), aside.c_str()) != 0)
        return false;
    if (::rename(copy.c_str(), target.c_str()) != 0) {
        ::rename(aside.c_str(), target.c_str());
        return false;
    }
    if (::rename(aside.c_str(), copy.c_str()) != 0) {
        std::error_code ec;
        fs::remove_all(aside, ec);
    }
    return true;
}

} // namespace

bool ensureFolder(const fs::path& path) {
    std::error_code ec;
    fs::create_directory(path, ec);
    return ec != std::errc::no_such_file_or_directory;
}

void removeSaveFolder(const fs::path& saveRoot, std::string_view name, bool removeFolder) {
    if (!isPlainFileName(name))
        return;
    const fs::path folder = saveFolder(saveRoot, name);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status))
        return;
    if (status.type() == fs::file_type::symlink) {
        // A save folder that is a link is never entered.
        if (removeFolder)
            fs::remove(folder, ec);
        return;
    }
    if (status.type() != fs::file_type::directory)
        return;
    emptySaveFolder(folder);
    if (removeFolder)
        fs::remove(folder, ec);
}

bool copySaveFolder(const fs::path& saveRoot, std::string_view from, std::string_view to) {
    if (!isPlainFileName(from) || !isPlainFileName(to))
        return false;
    const fs::path source = saveFolder(saveRoot, from);
    const fs::path target = saveFolder(saveRoot, to);
    if (!isRealFolder(source) || !isRealFile(source / playerFileName))
        return false;
    std::error_code ec;
    const fs::file_status targetStatus = fs::symlink_status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return false;
    const bool targetExists = fs::exists(targetStatus);

    const fs::path copy = freshSibling(target, "copy");
    if (!fs::create_directory(copy, ec) || ec)
        return false;
    if (!copyContents(source, copy) || !swapIn(copy, target, targetExists)) {
        fs::remove_all(copy, ec);
        return false;
    }
    // The old target now sits under the copy's name; remove_all removes
    // links as links.
    if (targetExists)
        fs::remove_all(copy, ec);
    return true;
}

std::string_view plainMapName(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    const std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos)
        name = name.substr(0, colon);
    return isPlainFileName(name) ? name : std::string_view{};
}

std::optional<fs::path> workingMapPath(const fs::path& saveRoot, std::string_view mapName) {
    const std::string_view name = plainMapName(mapName);
    if (name.empty())
        return std::nullopt;
    const std::string_view stem = name.size() > 3 ? name.substr(0, name.size() - 4) : std::string_view{};
    if (!stem.empty() && !isPlainFileName(stem))
        return std::nullopt;
    fs::path candidate = saveFolder(saveRoot, "WORKING");
    if (!stem.empty())
        candidate /= std::string(stem);
    candidate /= std::string(name);
    const fs::path resolved = resolveIgnoringCase(candidate);
    std::error_code ec;
    const fs::file_status status = fs::status(resolved, ec);
    if (status.type() == fs::file_type::none || status.type() == fs::file_type::not_found)
        return std::nullopt;
    return resolved;
}

} // namespace qor::player
