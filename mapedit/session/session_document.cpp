#include "mapedit/session/session_document.h"

#include "mapedit/document/object_sections.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/document/write_document.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace qor::mapedit {

namespace {

constexpr char magic[4] = {'Q', 'S', 'X', 'D'};

void putKeys(ByteWriter& w, const std::vector<std::uint32_t>& keys, std::uint32_t next) {
    w.putU32(static_cast<std::uint32_t>(keys.size()));
    w.putU32s(keys.data(), keys.size());
    w.putU32(next);
}

std::vector<std::uint32_t> readKeys(ByteReader& r) {
    const std::uint64_t n = r.checkCount(r.u32(), 4);
    std::vector<std::uint32_t> keys;
    keys.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i)
        keys.push_back(r.u32());
    return keys;
}

bool soundKeys(const std::vector<std::uint32_t>& keys, std::size_t records, std::uint32_t next) {
    if (keys.size() != records)
        return false;
    std::set<std::uint32_t> seen;
    for (std::uint32_t k : keys)
        if (k == 0 || k >= next || !seen.insert(k).second)
            return false;
    return true;
}

[[noreturn]] void fail(const char* text) {
    throw FormatError(std::string("session document: ") + text);
}

} // namespace

std::vector<std::uint8_t> encodeSessionDocument(const MapDocument& doc, const things::ThingDb& things) {
    const std::vector<std::uint8_t> body = mapBytes(doc, things);
    const std::vector<std::uint32_t> order = objectOrder(doc);
    ByteWriter w;
    w.bytes.reserve(body.size() + order.size() * 12 + 64);
    w.putBytes(magic, 4);
    w.putU16(1);
    w.putU32(static_cast<std::uint32_t>(body.size()));
    w.putBytes(body.data(), body.size());
    w.putU32(static_cast<std::uint32_t>(order.size()));
    for (std::uint32_t id : order) {
        const std::uint64_t key = doc.objects.at(id).order;
        w.putU32(id);
        w.putU32(static_cast<std::uint32_t>(key));
        w.putU32(static_cast<std::uint32_t>(key >> 32));
    }
    w.putU32(doc.nextObjectId);
    putKeys(w, doc.polygonIds, doc.nextPolygonId);
    putKeys(w, doc.groupIds, doc.nextGroupId);
    w.putU8(doc.scriptSource ? 1 : 0);
    if (doc.scriptSource) {
        w.putU32(static_cast<std::uint32_t>(doc.scriptSource->size()));
        w.putBytes(doc.scriptSource->data(), doc.scriptSource->size());
    }
    w.putU8(doc.stock ? 1 : 0);
    w.putString16(doc.name);
    return std::move(w.bytes);
}

MapDocument decodeSessionDocument(const std::uint8_t* data, std::size_t size, const things::ThingDb& things) {
    ByteReader r(data, size, "session document");
    const bool ours = std::memcmp(r.take(4).data(), magic, 4) == 0;
    if (r.u16() != 1 || !ours)
        fail("not one (or a newer format)");
    const std::span<const std::uint8_t> body = r.take(r.u32());
    // The count that follows the map bytes is looked at before they are read.
    const std::uint32_t count = r.u32();
    if (count > sessionDocumentObjectCap)
        throw FormatError("session document: " + std::to_string(count) + " objects, more than a game holds (" +
                          std::to_string(sessionDocumentObjectCap) + " at most)");
    MapDocument doc = readDocument(map::MapFile(body.data(), body.size()), things);
    // Every type the map's table names, used or not, is written back with
    // it: one the thing table lacks would leave a document that can't be
    // saved or sent on.
    if (doc.objectToc)
        for (const map::ObjectTocEntry& e : doc.objectToc->entries)
            (void)requireType(things, e.name);
    const std::vector<std::uint32_t> builtIds = objectOrder(doc);
    if (count != builtIds.size())
        fail("the object ids don't match its records");
    r.checkCount(count, 12);
    std::vector<std::pair<std::uint32_t, std::uint64_t>> pairs;
    pairs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = r.u32();
        pairs.emplace_back(id, r.u64());
    }
    std::map<std::uint32_t, std::uint32_t> sessionIdOf;
    for (std::uint32_t i = 0; i < count; ++i)
        sessionIdOf.emplace(builtIds[i], pairs[i].first);
    // The objects move from the document as read to their session ids: a
    // large map is held once, not three times over.
    std::map<std::uint32_t, DocObject> built = std::move(doc.objects);
    doc.objects.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto node = built.extract(builtIds[i]);
        DocObject object = std::move(node.mapped());
        object.order = pairs[i].second;
        if (object.carrier != 0) {
            const auto holder = sessionIdOf.find(object.carrier);
            if (holder == sessionIdOf.end())
                fail("the object ids don't match its records");
            object.carrier = holder->second;
        }
        if (!doc.objects.emplace(pairs[i].first, std::move(object)).second)
            fail("an object id given twice");
    }
    doc.nextObjectId = r.u32();
    doc.polygonIds = readKeys(r);
    doc.nextPolygonId = r.u32();
    doc.groupIds = readKeys(r);
    doc.nextGroupId = r.u32();
    if (r.u8() != 0)
        doc.scriptSource = r.string(r.u32());
    else
        doc.scriptSource.reset();
    doc.stock = r.u8() != 0;
    doc.name = r.string(r.u16());
    if (!r.atEnd())
        fail("bytes left over");
    const bool idsSound =
        (doc.objects.empty() || (doc.objects.begin()->first != 0 && doc.objects.rbegin()->first < doc.nextObjectId)) &&
        soundKeys(doc.polygonIds, doc.polygons.polygons.size(), doc.nextPolygonId) &&
        soundKeys(doc.groupIds, doc.groupData.groups.size(), doc.nextGroupId);
    if (!idsSound)
        fail("bad ids or id counters");
    return doc;
}

MapDocument copyThroughSessionDocument(const MapDocument& doc, const things::ThingDb& things) {
    const std::vector<std::uint8_t> bytes = encodeSessionDocument(doc, things);
    return decodeSessionDocument(bytes.data(), bytes.size(), things);
}

} // namespace qor::mapedit
