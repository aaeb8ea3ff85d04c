#pragma once
// The cursor of the compiled-script reader. Every read checks that its bytes
// are there before it moves; a failure is a qor::FormatError whose text starts
// "script: " and names the byte offset where the faulty field starts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::script {

struct ScriptReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;

    std::size_t remaining() const { return size - position; }

    [[noreturn]] void truncatedAt(std::size_t at) const;

    // Four bytes, little-endian.
    std::uint32_t readU32();
    // n bytes as a string, cut at its first NUL byte (the rest is skipped).
    std::string readBytes(std::size_t n);
    // n bytes that must equal `tag` (n is the tag's length).
    void expectTag(std::string_view tag);
    // Refuses a count of 32-bit items that cannot fit in the bytes left, before
    // anything is set aside for them.
    void checkCount(std::uint64_t count) const;
};

} // namespace qor::script
