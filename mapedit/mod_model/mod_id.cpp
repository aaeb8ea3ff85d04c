#include "mapedit/mod_model/mod_id.h"

#include <algorithm>

namespace qor::mapedit {

std::string modIdFromName(std::string_view name, std::size_t most) {
    std::string id;
    bool gap = false;
    for (const char raw : name) {
        char c = raw;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (gap && !id.empty())
                id += '_';
            gap = false;
            id += c;
        } else {
            gap = true;
        }
        if (id.size() >= most)
            break;
    }
    id.resize(std::min(id.size(), most));
    while (!id.empty() && id.back() == '_')
        id.pop_back();
    return id;
}

} // namespace qor::mapedit
