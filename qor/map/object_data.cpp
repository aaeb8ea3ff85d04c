#include "qor/map/object_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"

namespace qor::map {

namespace {

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

FormatContext objectStep(std::size_t index) {
    return {FormatContext::Kind::record, "object", index, {}};
}

// The zero bytes that stand between a record's type id and its size word.
std::uint64_t paddingAt(std::uint64_t position) {
    return (8 - position % 8) % 8;
}

} // namespace

ObjectData readObjectData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "ObjectData");
    ObjectData out;
    out.version = r.u16();
    if (out.version > maxObjectDataVersion)
        r.fail("unsupported version " + std::to_string(out.version));
    for (;;) {
        ObjectRecord rec;
        rec.typeId = r.u16();
        if (rec.typeId == 0)
            break;
        try {
            auto pad = r.take(paddingAt(r.position));
            rec.padding.assign(pad.begin(), pad.end());
            rec.size = r.u32();
            rec.secondWord = r.u32();
            auto body = r.take(rec.size);
            rec.data.assign(body.begin(), body.end());
        } catch (FormatError& e) {
            e.within(objectStep(out.records.size()));
            throw;
        }
        out.records.push_back(std::move(rec));
    }
    r.expectEnd();
    return out;
}

std::uint64_t objectRecordOffset(const ObjectData& data, std::size_t index) {
    std::uint64_t position = 2;
    for (std::size_t i = 0; i < index && i < data.records.size(); ++i) {
        position += 2;
        position += paddingAt(position) + 8 + data.records[i].data.size();
    }
    position += 2;
    return position + paddingAt(position) + 8;
}

void addObjectContext(FormatError& error, const ObjectData& data, std::size_t index, std::uint64_t within) {
    error.within(objectStep(index), objectRecordOffset(data, index) + within);
}

void putObjectData(ByteWriter& w, const ObjectData& data) {
    for (const auto& rec : data.records)
        if (rec.typeId == 0 || rec.data.size() != rec.size)
            throw FormatError("ObjectData: record with id 0 or a size that doesn't match its data");
    putObjectData(w, data,
                  [](ByteWriter& out, const ObjectRecord& rec) { out.putBytes(rec.data.data(), rec.data.size()); });
}

void putObjectData(ByteWriter& w, const ObjectData& data, const PutObjectRecordData& putData) {
    w.putU16(data.version);
    for (const auto& rec : data.records) {
        w.putU16(rec.typeId);
        std::size_t n = (8 - w.bytes.size() % 8) % 8;
        if (rec.padding.size() == n)
            w.bytes.insert(w.bytes.end(), rec.padding.begin(), rec.padding.end());
        else
            w.bytes.resize(w.bytes.size() + n, 0);
        const std::size_t sizeAt = w.bytes.size();
        appendU32(w.bytes, 0);
        appendU32(w.bytes, rec.secondWord);
        const std::size_t start = w.bytes.size();
        putData(w, rec);
        const std::uint32_t size = checkCount32(w.bytes.size() - start, "ObjectData record");
        for (int i = 0; i < 4; ++i)
            w.bytes[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    w.putU16(0);
}

std::vector<std::uint8_t> writeObjectData(const ObjectData& data) {
    ByteWriter w;
    putObjectData(w, data);
    return std::move(w.bytes);
}

ObjectData MapFile::objectData() const {
    return readSection("ObjectData", readObjectData);
}

} // namespace qor::map
