// Arbitrary bytes as a mod file name, as two names split at the first NUL
// byte, and as a "mode.json" text. Nothing throws but the JSON reader's
// ParseError; a document that reads keeps its description through being
// applied, written and read again, and writing what was written is a fixed
// point.

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_model/mode_description.h"
#include "qor/json/json_reader.h"
#include "qor/json/json_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::mapedit;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const bool acceptable = qor::mapedit::isModFileName(text);
    if (acceptable && (text.empty() || text.size() > 128))
        std::abort();
    const std::size_t cut = text.find('\0');
    if (cut != std::string_view::npos) {
        const std::string_view a = text.substr(0, cut);
        const std::string_view b = text.substr(cut + 1);
        if (qor::mapedit::modNamesClash(a, b) != qor::mapedit::modNamesClash(b, a))
            std::abort();
        if (qor::mapedit::modNamesClash(a, a))
            std::abort();
    }
    const std::string shortened = qor::mapedit::cutWholeCharacters(text, size / 2);
    if (shortened.size() > size / 2 || text.substr(0, shortened.size()) != shortened)
        std::abort();

    qor::json::Value document;
    try {
        document = qor::json::parse(text);
    } catch (const qor::json::ParseError&) {
        return 0;
    }
    const ModeDescription description(document);
    description.applyTo(document);
    const std::string written = qor::json::write(document);
    const qor::json::Value again = qor::json::parse(written);
    if (qor::json::write(again) != written)
        std::abort();
    if (ModeDescription(again) != ModeDescription(document))
        std::abort();
    return 0;
}
