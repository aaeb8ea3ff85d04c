#pragma once

// A counting stand-in for the object prototypes and small documents for the
// placement tests.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

#include <map>
#include <string>
#include <string_view>

namespace qor::mapedit::testing {

class CountingMaker final : public NewObjects {
public:
    CountingMaker() {
        testdata::ThingDbBuilder b;
        for (const char* name : {"Crate", "Chest", "Potion", "Door", "Goblin", "Sentry", "A", "B"})
            b.addType(name);
        b.db.buildIndex();
        db_ = std::move(b.db);
    }

    DocObject newObject(std::string_view type, float x, float y) override {
        if (!db_.find(type))
            throw FormatError("map editor: object type " + std::string(type) + " is not in thing.bin");
        ++made[std::string(type)];
        DocObject o;
        o.typeName = std::string(type);
        o.header.x = x;
        o.header.y = y;
        if (type == "Door")
            o.xfer = map::xfer::Door{};
        else if (type == "Goblin")
            o.xfer = map::xfer::Monster{};
        else if (type == "Sentry")
            o.xfer = map::xfer::Sentry{};
        return o;
    }
    std::uint32_t defaultFlags(std::string_view) override { return 0x1000000u; }
    const things::ThingDb& things() const override { return db_; }

    int total() const {
        int n = 0;
        for (const auto& [type, count] : made)
            n += count;
        return n;
    }

    std::map<std::string, int> made;

private:
    things::ThingDb db_;
};

inline DocObject object(std::string type, float x = 100, float y = 100, std::uint32_t carrier = 0,
                        std::uint64_t order = 0) {
    DocObject o;
    o.typeName = std::move(type);
    o.header.x = x;
    o.header.y = y;
    o.carrier = carrier;
    o.order = order;
    return o;
}

// A document with objects under ids 1, 2, ... with the given extents.
inline MapDocument documentWith(std::vector<DocObject> objects) {
    MapDocument doc;
    std::uint32_t id = 1;
    for (DocObject& o : objects)
        doc.objects[id++] = std::move(o);
    doc.nextObjectId = id;
    return doc;
}

} // namespace qor::mapedit::testing
