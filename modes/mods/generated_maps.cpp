#include "modes/mods/generated_maps.h"

#include <string>
#include <system_error>
#include <vector>

namespace qor::modes::script {

namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithPrefix(std::string_view prefix, std::string_view name) {
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(name[i]) != fold(prefix[i]))
            return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool prefixOwnsMapName(std::string_view prefix, std::string_view name) {
    return name.size() >= prefix.size() + 2 && startsWithPrefix(prefix, name) && name[prefix.size()] == '_' &&
           isDigit(name[prefix.size() + 1]);
}

bool isGeneratedMapName(std::string_view prefix, std::string_view name, std::optional<std::uint32_t> slot) {
    if (prefix.empty() || name.size() > 8 || !prefixOwnsMapName(prefix, name))
        return false;
    std::size_t at = prefix.size() + 1;
    if (slot) {
        const std::string digits = std::to_string(*slot);
        if (name.substr(at, digits.size()) != digits)
            return false;
        at += digits.size();
    } else {
        while (at < name.size() && isDigit(name[at]))
            ++at;
    }
    const std::size_t rest = name.size() - at;
    if (rest < 1 || rest > 3 || !isLetter(name[at]))
        return false;
    for (std::size_t i = at; i < name.size(); ++i)
        if (!isLetter(name[i]) && !isDigit(name[i]))
            return false;
    return true;
}

unsigned removeGeneratedMapFolders(const std::filesystem::path& folder, std::string_view prefix,
                                   std::optional<std::uint32_t> slot) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            throw std::filesystem::filesystem_error("listing the maps", folder, ec);
        if (!isGeneratedMapName(prefix, it->path().filename().string(), slot))
            continue;
        std::error_code sec;
        const auto own = std::filesystem::symlink_status(it->path(), sec);
        if (sec)
            continue;
        const bool folderLink = std::filesystem::is_symlink(own) && std::filesystem::is_directory(it->path(), sec);
        if (std::filesystem::is_directory(own) || folderLink)
            found.push_back(it->path());
    }
    if (ec)
        throw std::filesystem::filesystem_error("listing the maps", folder, ec);
    unsigned removed = 0;
    for (const auto& path : found) {
        std::error_code rec;
        // remove_all takes a link itself, never what it points at.
        std::filesystem::remove_all(path, rec);
        if (!rec)
            ++removed;
    }
    return removed;
}

} // namespace qor::modes::script
