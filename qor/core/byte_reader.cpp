#include "qor/core/byte_reader.h"

#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <cstring>

namespace qor {

ByteReader::ByteReader(const std::uint8_t* d, std::uint64_t n, std::string_view l) : data(d), size(n), label(l) {}

void ByteReader::fail(std::string_view message) const {
    std::string text;
    if (!label.empty()) {
        text += label;
        text += ": ";
    }
    text += message;
    text += " at offset ";
    text += std::to_string(position);
    throw FormatError(text, label, base + position);
}

void ByteReader::expectEnd() const {
    if (position != size)
        fail(std::to_string(size - position) + " unread trailing bytes");
}

std::uint64_t ByteReader::checkCount(std::uint64_t count, std::uint64_t elementSize) const {
    if (elementSize == 0 || remaining() / elementSize >= count)
        return count;
    fail("count " + std::to_string(count) + " runs past the end of the data");
}

void ByteReader::failShort(std::uint64_t n) const {
    fail("unexpected end of data (need " + std::to_string(n) + " bytes, have " + std::to_string(remaining()) + ")");
}

std::uint64_t ByteReader::u64() {
    std::uint64_t lo = u32();
    std::uint64_t hi = u32();
    return lo | (hi << 32);
}

std::string ByteReader::string(std::uint64_t n) {
    auto b = take(n);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

void ByteReader::align(std::uint64_t n) {
    if (position % n != 0)
        take(n - position % n);
}

} // namespace qor
