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

std::span<const std::uint8_t> ByteReader::take(std::uint64_t n) {
    if (remaining() < n)
        fail("unexpected end of data (need " + std::to_string(n) + " bytes, have " + std::to_string(remaining()) + ")");
    std::span<const std::uint8_t> out(data + position, n);
    position += n;
    return out;
}

std::uint8_t ByteReader::u8() {
    return take(1)[0];
}

std::uint16_t ByteReader::u16() {
    return loadLe16(take(2).data());
}

std::uint32_t ByteReader::u32() {
    return loadLe32(take(4).data());
}

std::uint64_t ByteReader::u64() {
    std::uint64_t lo = u32();
    std::uint64_t hi = u32();
    return lo | (hi << 32);
}

float ByteReader::f32() {
    std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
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
