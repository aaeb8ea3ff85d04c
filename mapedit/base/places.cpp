#include "mapedit/base/places.h"

namespace qor::mapedit {

namespace fs = std::filesystem;

std::string placeKey(const fs::path& path) {
    if (path.empty())
        return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    if (ec)
        canonical = absolute.lexically_normal();
    std::string key = canonical.generic_string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

bool samePlace(const fs::path& a, const fs::path& b) {
    return placeKey(a) == placeKey(b);
}

bool insideFolder(const fs::path& path, const fs::path& folder) {
    const std::string p = placeKey(path);
    const std::string f = placeKey(folder);
    if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0)
        return false;
    return p.size() == f.size() || p[f.size()] == '/' || f.back() == '/';
}

} // namespace qor::mapedit
