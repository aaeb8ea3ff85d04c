#pragma once

// The files a new mod starts with besides its "mode.json".

#include <string_view>

namespace qorsdl::editor {

struct TemplateFile {
    std::string_view name;
    std::string_view text;
};

extern const TemplateFile newModFiles[3];

} // namespace qorsdl::editor
