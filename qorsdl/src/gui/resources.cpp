#include "qorsdl/src/gui/resources.h"

#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

namespace qorsdl::gui {

std::string Resources::text(std::string_view key, std::string_view section) const {
    if (!strings)
        return std::string(key);
    if (const auto found = strings->text(key))
        return qor::strings::toUtf8(*found);
    if (!section.empty() && key.find(':') == std::string_view::npos) {
        std::string full(section);
        full += ':';
        full += key;
        if (const auto found = strings->text(full))
            return qor::strings::toUtf8(*found);
    }
    return std::string(key);
}

std::string Resources::lookUp(std::string_view key) const {
    if (key.empty())
        return {};
    if (!strings)
        return std::string(key);
    if (const auto found = strings->text(key))
        return qor::strings::toUtf8(*found);
    return {};
}

} // namespace qorsdl::gui
