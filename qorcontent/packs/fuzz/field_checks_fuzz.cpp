// Any bytes as a table number, a key, a section and a typed value: the value
// is checked against every documented row and the key looked up. No crash; an
// answer holds a line break only when the value did (messages quote it), and a
// lookup finds either nothing or a row of the table it was asked, whose key
// equals the wanted one ignoring ASCII case.

#include "qorcontent/packs/field_checks.h"
#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/gamedata_docs.h"

#include "testdata/fuzz_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace videotools::content;

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void checkAll(std::span<const FieldDoc> rows, std::string_view value) {
    const bool valueBreaks = value.find_first_of("\r\n") != std::string_view::npos;
    for (const FieldDoc& row : rows) {
        const std::string answer = checkFieldValue(row, value);
        if (!valueBreaks && answer.find_first_of("\r\n") != std::string::npos)
            std::abort();
        (void)scopeName(scopeOf(row));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    const auto table = in.take<std::uint8_t>();
    const std::size_t keySize = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
    const std::string_view key(reinterpret_cast<const char*>(in.data), keySize);
    in.data += keySize;
    in.size -= keySize;
    const std::size_t sectionSize = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
    const std::string_view section(reinterpret_cast<const char*>(in.data), sectionSize);
    in.data += sectionSize;
    in.size -= sectionSize;
    const std::string_view value(reinterpret_cast<const char*>(in.data), in.size);

    const FieldDoc* found = findFieldDoc(table, key, section);
    if (found) {
        const auto rows = fieldDocsOf(table, section);
        if (found < rows.data() || found >= rows.data() + rows.size() || !sameIgnoringAsciiCase(found->key, key))
            std::abort();
    }
    const FieldDoc* thingRow = findThingFieldDoc(key);
    if (thingRow && !sameIgnoringAsciiCase(thingRow->key, key))
        std::abort();

    for (const auto rows : {thingFieldDocs(), fieldDocsOf(3, ""), fieldDocsOf(3, "WEAPON_DEFINITIONS"),
                            fieldDocsOf(2, ""), fieldDocsOf(1, ""), gamedataFieldDocs()})
        checkAll(rows, value);

    double number = 0;
    (void)parseNumber(value, number);
    (void)widerScope(static_cast<Scope>(table), static_cast<Scope>(keySize));
    (void)readByName(static_cast<ReadBy>(table));
    return 0;
}
