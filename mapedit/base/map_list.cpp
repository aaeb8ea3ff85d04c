#include "mapedit/base/map_list.h"

#include "mapedit/document/stock_maps.h"

#include <algorithm>
#include <system_error>

namespace qor::mapedit {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool mapListOrder(const MapListEntry& a, const MapListEntry& b) {
    if (a.stock != b.stock)
        return !a.stock;
    return lowered(a.name) < lowered(b.name);
}

std::vector<MapListEntry> scanMaps(const std::filesystem::path& mapsFolder) {
    namespace fs = std::filesystem;
    std::vector<MapListEntry> list;
    std::error_code ec;
    fs::directory_iterator folders(mapsFolder, ec);
    for (; !ec && folders != fs::directory_iterator(); folders.increment(ec)) {
        std::error_code typeError;
        // is_directory follows a link: one to a folder counts, others not.
        if (!fs::is_directory(folders->path(), typeError))
            continue;
        const std::string name = folders->path().filename().string();
        const std::string wanted = lowered(name + ".map");
        std::error_code innerError;
        fs::directory_iterator files(folders->path(), innerError);
        for (; !innerError && files != fs::directory_iterator(); files.increment(innerError)) {
            if (lowered(files->path().filename().string()) != wanted)
                continue;
            list.push_back({name, files->path(), qor::mapedit::isStockMap(name)});
            break;
        }
    }
    std::sort(list.begin(), list.end(), mapListOrder);
    return list;
}

} // namespace qor::mapedit
