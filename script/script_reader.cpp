#include "script/script_reader.h"

#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <cstring>

namespace qor::script {

void ScriptReader::truncatedAt(std::size_t at) const {
    throw FormatError("script: truncated at " + std::to_string(at));
}

std::uint32_t ScriptReader::readU32() {
    if (remaining() < 4)
        truncatedAt(position);
    const std::uint8_t* p = data + position;
    position += 4;
    return loadLe32(p);
}

std::string ScriptReader::readBytes(std::size_t n) {
    if (remaining() < n)
        truncatedAt(position);
    const char* p = reinterpret_cast<const char*>(data + position);
    position += n;
    const void* nul = n == 0 ? nullptr : std::memchr(p, 0, n);
    std::size_t kept = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : n;
    return std::string(p, kept);
}

void ScriptReader::expectTag(std::string_view tag) {
    std::size_t at = position;
    if (readBytes(tag.size()) != tag)
        throw FormatError("script: expected " + std::string(tag) + " at " + std::to_string(at));
}

void ScriptReader::checkCount(std::uint64_t count) const {
    if (remaining() / 4 < count)
        throw FormatError("script: count " + std::to_string(count) + " past the end at " + std::to_string(position));
}

} // namespace qor::script
