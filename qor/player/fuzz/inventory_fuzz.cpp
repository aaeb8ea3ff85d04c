// Arbitrary bytes as an Inventory section over a small thing database: each
// item's record decoded by its type's kind. What reads writes back to the
// same bytes (the presence byte as 0 or 1), and every kept record is exactly
// the bytes its kind decodes.

#include "qor/core/byte_reader.h"
#include "qor/core/format_error.h"
#include "qor/map/object_header.h"
#include "qor/map/xfer_registry.h"
#include "qor/map/xfer_type_info.h"
#include "qor/player/inventory_section.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder builder;
        builder.addType("Coin");
        builder.addTypeOfClass("Sword", "WEAPON", {"XFER = WeaponXfer"});
        builder.addTypeOfClass("Bow", "WEAPON", {"XFER = WeaponXfer", "SUBCLASS = BOW"});
        builder.addTypeOfClass("Wand", "WAND", {"XFER = WeaponXfer"});
        builder.addTypeOfClass("Shirt", "ARMOR", {"XFER = ArmorXfer"});
        builder.addTypeOfClass("Arrows", "WEAPON", {"XFER = AmmoXfer", "SUBCLASS = QUIVER"});
        builder.addTypeOfClass("Book", "READABLE", {"XFER = ReadableXfer"});
        builder.addTypeOfClass("Gold", "TREASURE", {"XFER = GoldXfer"});
        return builder.parsed();
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::player::Inventory inventory;
    try {
        inventory = qor::player::readInventory(data, size, things());
    } catch (const qor::FormatError&) {
        return 0;
    }
    std::vector<std::uint8_t> expected(data, data + size);
    expected[2] = expected[2] != 0 ? 1 : 0;
    if (qor::player::writeInventorySection(inventory) != expected)
        __builtin_trap();
    if (!inventory.body)
        return 0;
    for (const auto& item : inventory.body->items) {
        const auto info = qor::things::xferName(*things().find(item.typeName));
        qor::ByteReader r(item.record, "item");
        const std::uint16_t version = r.u16();
        qor::map::readObjectHeader(r);
        qor::map::readXferVersioned(r, info.kind, version, info.bits(), r.position);
        if (!r.atEnd())
            __builtin_trap();
    }
    return 0;
}
