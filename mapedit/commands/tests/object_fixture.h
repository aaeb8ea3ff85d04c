#pragma once

// A thing database of the object kinds the object command tests use, an
// object maker standing in for the object tools, and small documents.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

#include <map>
#include <string>
#include <string_view>

namespace qor::mapedit::testing {

inline things::ThingDb objectThings() {
    testdata::ThingDbBuilder b;
    b.addType("Crate");
    b.addType("Chest");
    b.addType("Sword", {"CLASS = WEAPON", "XFER = WeaponXfer"});
    b.addType("Shield", {"CLASS = ARMOR", "XFER = ArmorXfer"});
    b.addType("Goblin", {"CLASS = MONSTER", "XFER = MonsterXfer"});
    b.addType("Wounded", {"CLASS = MONSTER", "SUBCLASS = WOUNDED_NPC", "XFER = MonsterXfer"});
    b.addType("Ogre", {"CLASS = MONSTER", "XFER = MonsterXfer"});
    b.addType("Orb", {"CLASS = WEAPON + WAND", "SUBCLASS = STAFF_OBLIVION_ORB", "XFER = WeaponXfer"});
    b.addType("Teleporter", {"XFER = TransporterXfer"});
    b.addType("Generator", {"XFER = MonsterGeneratorXfer"});
    b.addType("Glyph", {"XFER = GlyphXfer"});
    b.addType("Sentry", {"XFER = SentryXfer"});
    b.addType("Door", {"XFER = DoorXfer"});
    b.addType("Mover", {"XFER = MoverXfer"});
    b.addType("Lamp", {"XFER = InvisibleLightXfer"});
    b.addType("Elevator", {"XFER = ElevatorXfer"});
    b.addType("Shaft", {"XFER = ElevatorShaftXfer"});
    b.addType("PlayerStart", {"CLASS = MARKER"});
    b.addFloor("Dirt");
    b.addFloor("Grass", 4, 2);
    b.db.buildIndex();
    return b.db;
}

// New objects as the object tools would make them: kind data by type,
// header version 64 with details, and the flags 0x1000000 (a sword's with
// bit 0x100 set too).
class FakeMaker final : public NewObjects {
public:
    explicit FakeMaker(const things::ThingDb& db) : db_(db) {}

    DocObject newObject(std::string_view type, float x, float y) override {
        if (db_.find(type) == nullptr)
            throw FormatError("map editor: can't make a " + std::string(type));
        ++made[std::string(type)];
        DocObject o;
        o.typeName = std::string(type);
        o.recordVersion = 60;
        o.header.version = 64;
        o.header.x = x;
        o.header.y = y;
        o.header.detailsFlag = 1;
        o.header.details.emplace();
        o.header.details->flags = defaultFlags(type);
        o.header.details->onPickup = map::ScriptHandler{};
        o.header.details->decay = 0;
        if (type == "Sword") {
            o.recordVersion = 64;
            o.xfer = map::xfer::Weapon{};
        } else if (type == "Shield") {
            o.recordVersion = 62;
            o.xfer = map::xfer::Armor{};
        } else if (type == "Goblin") {
            o.recordVersion = 64;
            o.xfer = map::xfer::Monster{};
        } else if (type == "Teleporter") {
            o.xfer = map::xfer::Transporter{};
        } else if (type == "Generator") {
            o.recordVersion = 63;
            o.xfer = map::xfer::MonsterGenerator{};
        } else if (type == "Glyph") {
            o.xfer = map::xfer::Glyph{};
        } else if (type == "Sentry") {
            o.recordVersion = 61;
            o.xfer = map::xfer::Sentry{0, 0.1f, 0};
        } else if (type == "Door") {
            o.xfer = map::xfer::Door{};
        }
        return o;
    }

    std::uint32_t defaultFlags(std::string_view type) override { return type == "Sword" ? 0x1000100u : 0x1000000u; }

    const things::ThingDb& things() const override { return db_; }

    std::map<std::string, int> made;

private:
    const things::ThingDb& db_;
};

// An object of the type at the point, with or without header details.
inline DocObject object(std::string type, map::XferRecord xfer = map::xfer::Default{}, bool details = true,
                        std::uint16_t recordVersion = 60) {
    DocObject o;
    o.typeName = std::move(type);
    o.recordVersion = recordVersion;
    o.header.version = 64;
    o.header.x = 100;
    o.header.y = 200;
    if (details) {
        o.header.detailsFlag = 1;
        o.header.details.emplace();
        o.header.details->flags = 0x1000000u;
        o.header.details->onPickup = map::ScriptHandler{};
        o.header.details->decay = 0;
    } else {
        o.header.detailsFlag = 0;
    }
    o.xfer = std::move(xfer);
    return o;
}

// Stores the object under the id with the extent, carrier and slot given.
inline void put(MapDocument& doc, std::uint32_t id, DocObject o, std::uint32_t extent, std::uint32_t carrier = 0,
                std::uint64_t slot = 0) {
    o.header.extent = extent;
    o.carrier = carrier;
    o.order = slot;
    doc.objects[id] = std::move(o);
    doc.nextObjectId = std::max(doc.nextObjectId, id + 1);
}

// The objects of the edit's first op of that kind.
template <class OpKind>
const OpKind* opOf(const Edit& edit, std::size_t nth = 0) {
    for (const Op& op : edit.ops)
        if (const auto* o = std::get_if<OpKind>(&op)) {
            if (nth == 0)
                return o;
            --nth;
        }
    return nullptr;
}

} // namespace qor::mapedit::testing
