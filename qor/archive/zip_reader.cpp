#include "qor/archive/zip_archive.h"

#include "qor/core/crc32.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <utility>

namespace qor {
namespace {

constexpr std::size_t endRecordSize = 22;
constexpr std::size_t maxCommentSize = 65535;
constexpr std::size_t directoryEntrySize = 46;
constexpr std::size_t localHeaderSize = 30;

} // namespace

std::vector<ZipEntry> readZip(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    // The messages name no offset: the error's fields carry it, and the entry.
    auto fail = [](std::string text, std::optional<std::uint64_t> offset) {
        return FormatError(std::move(text), "zip", offset);
    };
    auto failEntry = [](std::string text, std::uint64_t offset, std::size_t index, std::string name) {
        FormatError e(std::move(text), "zip", offset);
        e.within({FormatContext::Kind::record, "entry", index, std::move(name)});
        return e;
    };
    if (size < endRecordSize)
        throw fail("not a zip (no end record)", std::nullopt);

    // The end record is the latest place of its signature within the reach
    // of the longest archive comment.
    const std::size_t lowest = size - endRecordSize > maxCommentSize ? size - endRecordSize - maxCommentSize : 0;
    std::size_t end = size - endRecordSize;
    while (loadLe32(data + end) != 0x06054B50) {
        if (end == lowest)
            throw fail("not a zip (no end record)", std::nullopt);
        --end;
    }

    const std::size_t count = loadLe16(data + end + 10);
    const std::uint64_t directorySize = loadLe32(data + end + 12);
    const std::uint64_t directoryOffset = loadLe32(data + end + 16);
    if (directoryOffset + directorySize > end)
        throw fail("the central directory is outside the file", end);

    std::vector<ZipEntry> result;
    // A well-formed archive never holds more entry data than the file itself:
    // entries that share their bytes would otherwise let a small file ask for
    // far more memory than it holds.
    std::uint64_t dataTotal = 0;
    std::uint64_t at = directoryOffset;
    for (std::size_t i = 0; i < count; ++i) {
        if (size - at < directoryEntrySize || loadLe32(data + at) != 0x02014B50)
            throw failEntry("a central directory entry is cut short", at, i, {});
        const std::uint8_t* d = data + at;
        const std::uint64_t nameLength = loadLe16(d + 28);
        const std::uint64_t variable = nameLength + loadLe16(d + 30) + loadLe16(d + 32);
        if (size - at - directoryEntrySize < variable)
            throw failEntry("a central directory entry is cut short", at, i, {});
        std::string name(reinterpret_cast<const char*>(d + directoryEntrySize), nameLength);

        const std::uint32_t storedSize = loadLe32(d + 20);
        if (loadLe16(d + 10) != 0 || storedSize != loadLe32(d + 24))
            throw failEntry(name + " is compressed (only stored entries are read)", at, i, name);

        const std::uint64_t local = loadLe32(d + 42);
        if (local > size || size - local < localHeaderSize || loadLe32(data + local) != 0x04034B50)
            throw failEntry(name + ": its local header is missing", at, i, name);
        const std::uint64_t start = local + localHeaderSize + loadLe16(data + local + 26) + loadLe16(data + local + 28);
        if (start > size || size - start < storedSize)
            throw failEntry(name + ": its data is outside the file", local, i, name);
        dataTotal += storedSize;
        if (dataTotal > size)
            throw failEntry(name + ": its data overlaps another entry's", start, i, name);

        const std::uint32_t crc = storedSize == 0 ? 0 : crc32(data + start, storedSize);
        if (crc != loadLe32(d + 16))
            throw failEntry(name + ": its CRC doesn't match", start, i, name);

        result.push_back({std::move(name), std::vector<std::uint8_t>(data + start, data + start + storedSize)});
        at += directoryEntrySize + variable;
    }
    return result;
}

std::optional<std::vector<ZipEntry>> readZip(const std::uint8_t* data, std::size_t size, std::string& error) {
    try {
        return readZip(std::span<const std::uint8_t>(data, size));
    } catch (const FormatError& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace qor
