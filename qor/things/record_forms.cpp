#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

#include "qor/core/byte_reader.h"

#include <algorithm>
#include <string>

namespace qor::things {

std::string readShortString(ByteReader& reader) {
    std::uint8_t n = reader.u8();
    chargeRecordMemory(stringHeapBytes(n));
    return reader.string(n);
}

std::string readSectionTag(ByteReader& reader) {
    std::string tag = reader.string(4);
    std::reverse(tag.begin(), tag.end());
    return tag;
}

void expectEndTag(ByteReader& reader) {
    if (readSectionTag(reader) != "END ")
        reader.fail("expected END tag");
}

std::uint64_t readCount(ByteReader& reader) {
    reader.align(8);
    std::uint64_t count = reader.u64();
    if (count > reader.remaining())
        reader.fail("implausible count " + std::to_string(count));
    return count;
}

} // namespace qor::things
