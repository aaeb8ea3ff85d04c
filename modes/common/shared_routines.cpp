// The routines the built-in modes' directors share.

#include "modes/common/shared_routines.h"

#include "modes/server/views.h"
#include "qor/strings/text_conversion.h"
#include "server/world/server_object.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <cctype>
#include <system_error>
#include <vector>

namespace qor::server {

namespace fs = std::filesystem;

namespace {

unsigned char lowered(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// One plain file name: no separator, not empty, not "." or "..".
bool plainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool removedAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

} // namespace

bool mapIs(std::string_view map, std::string_view wanted) {
    const std::string stem = fs::path(map).stem().string();
    if (stem.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (lowered(stem[i]) != lowered(wanted[i]))
            return false;
    return true;
}

int removeMapFolders(const fs::path& folder, std::span<const std::string_view> names) {
    int removed = 0;
    for (const std::string_view name : names) {
        if (!plainName(name))
            continue;
        const fs::path path = folder / fs::path(name);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec || !fs::exists(status))
            continue;
        // remove_all takes a link itself away, never what it points at.
        if (removedAll(path))
            ++removed;
    }
    return removed;
}

int removeMapFolders(const fs::path& folder, std::initializer_list<std::string_view> names) {
    return removeMapFolders(folder, std::span<const std::string_view>(names.begin(), names.size()));
}

int removeFoldersWhere(const fs::path& folder, const std::function<bool(std::string_view)>& test) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        fs::file_type type = it->symlink_status(typeError).type();
        if (type == fs::file_type::symlink || type == fs::file_type::none || type == fs::file_type::unknown)
            type = fs::status(it->path(), typeError).type();
        if (type != fs::file_type::directory)
            continue;
        const std::string name = it->path().filename().string();
        if (test && test(name))
            found.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& path : found)
        if (removedAll(path))
            ++removed;
    return removed;
}

std::u16string toldLine(std::string_view text) {
    return qor::modes::script::cutTextLine(qor::strings::toUtf16(text));
}

void tellUnit(World& world, const ServerObject& unit, std::string_view text) {
    world.queueMessage(packText16(toldLine(text), 0), 1, unit.id);
}

} // namespace qor::server
