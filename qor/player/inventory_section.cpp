#include "qor/player/inventory_section.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/object_header.h"
#include "qor/map/xfer_registry.h"
#include "qor/map/xfer_type_info.h"
#include "qor/player/section_codec.h"
#include "qor/things/thing_db.h"

namespace qor::player {

namespace {

Inventory::Item readItem(ByteReader& r, const things::ThingDb& db) {
    Inventory::Item item;
    item.typeName = readText(r);
    const things::ThingType* type = db.find(item.typeName);
    if (!type)
        r.fail("unknown item type " + item.typeName);
    const map::XferTypeInfo info = things::xferName(*type);
    const std::uint64_t start = r.position;
    const std::uint16_t version = r.u16();
    const map::ObjectHeader header = map::readObjectHeader(r);
    if (header.details && header.details->inventoryCount != 0)
        r.fail("inventory items that carry items aren't supported");
    map::readXferVersioned(r, info.kind, version, info.bits(), r.position - start);
    item.record.assign(r.data + start, r.data + r.position);
    return item;
}

} // namespace

Inventory readInventory(const std::uint8_t* data, std::size_t size, const things::ThingDb& db) {
    ByteReader r(data, size, "Inventory");
    Inventory inv;
    inv.version = r.u16();
    if (r.u8() != 0) {
        Inventory::Body& b = inv.body.emplace();
        b.gold = r.u32();
        const std::uint32_t count = r.u32();
        r.checkCount(count, 1);
        for (std::uint32_t i = 0; i < count; ++i)
            b.items.push_back(readItem(r, db));
        const std::uint8_t equipped = r.u8();
        for (std::uint8_t i = 0; i < equipped; ++i)
            b.equipped.push_back(r.u32());
        b.secondaryWeapon = r.u32();
        if (inv.version > 1)
            b.lastQuiver = r.u32();
        if (inv.version > 2)
            b.inventoryByte = r.u8();
    }
    r.expectEnd();
    return inv;
}

std::vector<std::uint8_t> writeInventorySection(const Inventory& inv) {
    ByteWriter w;
    w.putU16(inv.version);
    w.putU8(inv.body ? 1 : 0);
    if (inv.body) {
        const Inventory::Body& b = *inv.body;
        w.putU32(b.gold);
        w.putU32(checkCount32(b.items.size(), "items"));
        for (const Inventory::Item& item : b.items) {
            putText(w, item.typeName);
            w.putBytes(item.record.data(), item.record.size());
        }
        w.putU8(checkCount8(b.equipped.size(), "equipped items"));
        for (std::uint32_t extent : b.equipped)
            w.putU32(extent);
        w.putU32(b.secondaryWeapon);
        if (inv.version > 1)
            w.putU32(b.lastQuiver);
        if (inv.version > 2)
            w.putU8(b.inventoryByte);
    }
    return std::move(w.bytes);
}

} // namespace qor::player
