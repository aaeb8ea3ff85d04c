#include "qor/core/byte_writer.h"

#include "qor/core/crc32.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <cstring>

namespace qor {

void ByteWriter::fold(std::size_t from) {
    if (crcOn)
        crc = crc32Update(crc, bytes.data() + from, bytes.size() - from);
}

void ByteWriter::putBytes(const void* data, std::size_t n) {
    std::size_t from = bytes.size();
    if (n != 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    fold(from);
}

void ByteWriter::putU8(std::uint8_t v) {
    putBytes(&v, 1);
}

void ByteWriter::putU16(std::uint16_t v) {
    std::uint8_t b[2];
    storeLe16(b, v);
    putBytes(b, 2);
}

void ByteWriter::putU32(std::uint32_t v) {
    std::uint8_t b[4];
    storeLe32(b, v);
    putBytes(b, 4);
}

void ByteWriter::putF32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(bits);
}

void ByteWriter::putU32s(const std::uint32_t* values, std::size_t count) {
    std::size_t from = bytes.size();
    bytes.reserve(from + count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = values[i];
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    fold(from);
}

void ByteWriter::putString8(std::string_view s) {
    if (s.size() >= 256)
        throw FormatError("string too long for a u8 length: " + std::string(s.substr(0, 32)) + "...");
    putU8(static_cast<std::uint8_t>(s.size()));
    putBytes(s.data(), s.size());
}

void ByteWriter::putString16(std::string_view s) {
    if (s.size() > 0xFFFF)
        s = s.substr(0, 0xFFFF);
    putU16(static_cast<std::uint16_t>(s.size()));
    putBytes(s.data(), s.size());
}

namespace {
[[noreturn]] void tooMany(std::uint64_t n, std::string_view label) {
    throw FormatError(std::string(label) + ": too many entries (" + std::to_string(n) + ")");
}
} // namespace

std::uint8_t checkCount8(std::uint64_t n, std::string_view label) {
    if (n >= 256)
        tooMany(n, label);
    return static_cast<std::uint8_t>(n);
}
std::uint16_t checkCount16(std::uint64_t n, std::string_view label) {
    if (n > 65535)
        tooMany(n, label);
    return static_cast<std::uint16_t>(n);
}
std::uint32_t checkCount32(std::uint64_t n, std::string_view label) {
    if (n > 0xFFFFFFFFull)
        tooMany(n, label);
    return static_cast<std::uint32_t>(n);
}
std::int32_t checkCountInt(std::uint64_t n, std::string_view label) {
    if (n > 2147483647ull)
        tooMany(n, label);
    return static_cast<std::int32_t>(n);
}

} // namespace qor
