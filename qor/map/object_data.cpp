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

ObjectDataView viewObjectData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "ObjectData");
    ObjectDataView out;
    out.version = r.u16();
    if (out.version > maxObjectDataVersion)
        r.fail("unsupported version " + std::to_string(out.version));
    for (;;) {
        ObjectRecordView rec;
        rec.typeId = r.u16();
        if (rec.typeId == 0)
            break;
        try {
            rec.padding = r.take(paddingAt(r.position));
            const std::uint32_t size = r.u32();
            rec.secondWord = r.u32();
            rec.dataOffset = r.position;
            rec.data = r.take(size);
        } catch (FormatError& e) {
            e.within(objectStep(out.records.size()));
            throw;
        }
        out.records.push_back(rec);
    }
    r.expectEnd();
    return out;
}

ObjectData readObjectData(std::span<const std::uint8_t> bytes) {
    const ObjectDataView view = viewObjectData(bytes);
    ObjectData out;
    out.version = view.version;
    out.records.reserve(view.records.size());
    for (const ObjectRecordView& v : view.records) {
        ObjectRecord& rec = out.records.emplace_back();
        rec.typeId = v.typeId;
        rec.padding.assign(v.padding.begin(), v.padding.end());
        rec.size = static_cast<std::uint32_t>(v.data.size());
        rec.secondWord = v.secondWord;
        rec.data.assign(v.data.begin(), v.data.end());
    }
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

void addObjectContext(FormatError& error, const ObjectDataView& data, std::size_t index, std::uint64_t within) {
    std::uint64_t at = 0;
    if (index < data.records.size()) {
        at = data.records[index].dataOffset;
    } else { // past the last record, as objectRecordOffset counts
        std::uint64_t position =
            data.records.empty() ? 2 : data.records.back().dataOffset + data.records.back().data.size();
        position += 2;
        at = position + paddingAt(position) + 8;
    }
    error.within(objectStep(index), at + within);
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
