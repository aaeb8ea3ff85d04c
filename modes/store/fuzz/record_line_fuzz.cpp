// Random records lines: a row read formats back to a line that reads as the
// same row.
#include "modes/store/mod_records.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto row = parseRecordLine(line);
    if (!row)
        return 0;
    const auto again = parseRecordLine(formatRecordLine(*row));
    if (!again || again->key != row->key || again->stamp != row->stamp || again->fields.size() != row->fields.size())
        std::abort();
    for (std::size_t i = 0; i < row->fields.size(); ++i) {
        const auto& a = row->fields[i];
        const auto& b = again->fields[i];
        if (a.name != b.name || a.isNumber != b.isNumber || (a.isNumber ? a.number != b.number : a.text != b.text))
            std::abort();
    }
    return 0;
}
