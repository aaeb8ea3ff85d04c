#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qor {
class ByteWriter;
class FormatError;
} // namespace qor

namespace qor::map {

// One entry of the "ObjectData" section: a record's bytes tagged with the
// ObjectTOC id of its type, in the section's 8-byte framing.
struct ObjectRecord {
    std::uint16_t typeId = 0;
    // The alignment bytes that stood before `size`, as read.
    std::vector<std::uint8_t> padding;
    std::uint32_t size = 0;
    // Kept as read and written back unchanged.
    std::uint32_t secondWord = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const ObjectRecord&) const = default;
};

struct ObjectData {
    std::uint16_t version = 1;
    std::vector<ObjectRecord> records;

    bool operator==(const ObjectData&) const = default;
};

// A record framed in place: its bytes stay in the section's buffer.
struct ObjectRecordView {
    std::uint16_t typeId = 0;
    std::span<const std::uint8_t> padding;
    std::uint32_t secondWord = 0;
    std::span<const std::uint8_t> data;
    // Where `data` begins in the section.
    std::uint64_t dataOffset = 0;
};

struct ObjectDataView {
    std::uint16_t version = 1;
    std::vector<ObjectRecordView> records;
};

inline constexpr std::uint16_t maxObjectDataVersion = 1;

// Frames the records without copying them; the views last as long as the
// bytes. An error inside a record's framing names the object by its index.
ObjectDataView viewObjectData(std::span<const std::uint8_t> bytes);
// The same, with the records' bytes copied; parsing them is a separate step.
ObjectData readObjectData(std::span<const std::uint8_t> bytes);

// Where record `index`'s bytes begin within the section that `data` writes to.
std::uint64_t objectRecordOffset(const ObjectData& data, std::size_t index);
// For the code that parses a record: names object `index` in an error raised
// while reading its bytes, and counts the error's offset from the start of the
// section. `within` is where the bytes that were read begin in the record
// (ObjectXfer::headerSize() for a kind's data).
void addObjectContext(FormatError& error, const ObjectData& data, std::size_t index, std::uint64_t within = 0);
void addObjectContext(FormatError& error, const ObjectDataView& data, std::size_t index, std::uint64_t within = 0);
// Padding is counted from the start of the writer's output, so the section
// must start on a multiple of 8 of it. The framing words and padding are
// appended without folding into the running CRC.
void putObjectData(ByteWriter& w, const ObjectData& data);
// The same framing around record bytes that `putData` writes (the map CRC walk
// re-encodes each record by its kind); each size word is set to the length
// that putData appended.
using PutObjectRecordData = std::function<void(ByteWriter&, const ObjectRecord&)>;
void putObjectData(ByteWriter& w, const ObjectData& data, const PutObjectRecordData& putData);
std::vector<std::uint8_t> writeObjectData(const ObjectData& data);

} // namespace qor::map
