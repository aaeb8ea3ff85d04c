#include "qor/archive/zip_archive.h"

#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"

#include <algorithm>
#include <stdexcept>

namespace qor {
namespace {

bool isRelativeSlashPath(std::string_view name) {
    if (name.empty() || name.size() > 65535 || name.front() == '/')
        return false;
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true; // the last part: empty only after a final slash
        if (part.empty())
            return false;
        start = slash + 1;
    }
}

std::uint16_t flagsFor(std::string_view name) {
    // A name with bytes past ASCII is marked as UTF-8.
    const bool wide =
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return wide ? 0x0800 : 0;
}

// Room for `needed` elements, growing geometrically so that adding stays
// amortised constant.
template <class V>
void reserveFor(V& v, std::size_t needed) {
    if (v.capacity() < needed)
        v.reserve(std::max(needed, v.capacity() * 2));
}

constexpr std::uint64_t below4GiB = std::uint64_t(1) << 32;

} // namespace

void ZipWriter::add(std::string_view name, std::span<const std::uint8_t> data, std::uint16_t dosTime,
                    std::uint16_t dosDate) {
    const std::string quoted = "zip: \"" + std::string(name) + "\"";
    if (!isRelativeSlashPath(name))
        throw std::invalid_argument(quoted + " isn't a relative '/' path");
    if (names_.contains(std::string(name)))
        throw std::invalid_argument(quoted + " is there twice");
    if (name.back() == '/' && !data.empty())
        throw std::invalid_argument("zip: a folder's entry has no data");
    if (data.size() >= below4GiB || bytes.size() + 30 + name.size() + data.size() >= below4GiB ||
        entries.size() >= 65535)
        throw std::invalid_argument("zip: past the format's limits (no zip64 here)");

    Entry e;
    e.name = std::string(name);
    e.crc = data.empty() ? 0 : crc32(data.data(), data.size());
    e.size = static_cast<std::uint32_t>(data.size());
    e.offset = static_cast<std::uint32_t>(bytes.size());
    e.dosTime = dosTime;
    e.dosDate = dosDate;

    ByteWriter header;
    header.putU32(0x04034B50);
    header.putU16(10); // version needed
    header.putU16(flagsFor(name));
    header.putU16(0); // stored
    header.putU16(dosTime);
    header.putU16(dosDate);
    header.putU32(e.crc);
    header.putU32(e.size);
    header.putU32(e.size);
    header.putU16(static_cast<std::uint16_t>(name.size()));
    header.putU16(0); // extra field

    // Everything that can fail (allocation) happens before the first change.
    reserveFor(entries, entries.size() + 1);
    reserveFor(bytes, bytes.size() + header.bytes.size() + name.size() + data.size());
    names_.insert(e.name);
    bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    entries.push_back(std::move(e));
}

std::vector<std::uint8_t> ZipWriter::finish() const {
    ByteWriter w;
    w.bytes.reserve(bytes.size() + entries.size() * 46 + 22);
    w.bytes = bytes;
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(bytes.size());
    for (const Entry& e : entries) {
        w.putU32(0x02014B50);
        w.putU16(20); // version made by
        w.putU16(10); // version needed
        w.putU16(flagsFor(e.name));
        w.putU16(0); // stored
        w.putU16(e.dosTime);
        w.putU16(e.dosDate);
        w.putU32(e.crc);
        w.putU32(e.size);
        w.putU32(e.size);
        w.putU16(static_cast<std::uint16_t>(e.name.size()));
        w.putU16(0);                               // extra field
        w.putU16(0);                               // comment
        w.putU16(0);                               // disk number start
        w.putU16(0);                               // internal attributes
        w.putU32(e.name.back() == '/' ? 0x10 : 0); // DOS folder attribute
        w.putU32(e.offset);
        w.putBytes(e.name.data(), e.name.size());
    }
    const std::uint32_t directorySize = static_cast<std::uint32_t>(w.bytes.size() - directoryOffset);
    const std::uint16_t count = static_cast<std::uint16_t>(entries.size());
    w.putU32(0x06054B50);
    w.putU16(0); // this disk
    w.putU16(0); // disk of the central directory
    w.putU16(count);
    w.putU16(count);
    w.putU32(directorySize);
    w.putU32(directoryOffset);
    w.putU16(0); // comment
    return std::move(w.bytes);
}

} // namespace qor
