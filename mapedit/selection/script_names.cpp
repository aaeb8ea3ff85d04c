#include "mapedit/selection/script_names.h"

#include <algorithm>

namespace qor::mapedit {

std::string_view nameKey(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string uniqueName(const std::string& name, const std::set<std::string>& used) {
    const std::string_view key = nameKey(name);
    if (!used.contains(std::string(key)))
        return name;
    const std::string_view prefix = std::string_view(name).substr(0, name.size() - key.size());
    std::string_view base = key;
    if (const auto underscore = key.rfind('_'); underscore != std::string_view::npos && underscore + 1 < key.size() &&
                                                std::all_of(key.begin() + static_cast<std::ptrdiff_t>(underscore) + 1,
                                                            key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        base = key.substr(0, underscore);
    for (std::uint64_t k = 2;; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        const std::size_t room =
            maxScriptName > prefix.size() + suffix.size() ? maxScriptName - prefix.size() - suffix.size() : 0;
        const std::string candidate = std::string(base.substr(0, std::min(room, base.size()))) + suffix;
        if (!used.contains(candidate))
            return std::string(prefix) + candidate;
    }
}

void renameReference(std::string& reference, const std::map<std::string, std::string>& renamings) {
    if (reference.empty() || reference.starts_with("**"))
        return;
    const bool whole = reference.find(':') != std::string::npos;
    for (const auto& [from, to] : renamings) {
        if (whole ? reference == from : reference == nameKey(from)) {
            reference = whole ? to : std::string(nameKey(to));
            return;
        }
    }
}

} // namespace qor::mapedit
