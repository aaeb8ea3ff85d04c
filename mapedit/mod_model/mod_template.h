#pragma once

// The files a new mod starts with besides its "mode.json".

#include <string_view>

namespace qor::mapedit {

struct TemplateFile {
    std::string_view name;
    std::string_view text;
};

extern const TemplateFile newModFiles[3];

} // namespace qor::mapedit
