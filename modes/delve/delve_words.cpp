// Texts for chat and for players.

#include "modes/delve/delve_words.h"

#include "modes/server/views.h"
#include "qor/strings/text_conversion.h"

namespace qor::server {

std::u16string widenText(std::string_view text) {
    return qor::modes::script::cutTextLine(qor::strings::toUtf16(text));
}

std::string spacedName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z')
            out += ' ';
        out += c;
    }
    return out;
}

} // namespace qor::server
