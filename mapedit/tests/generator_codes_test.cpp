// The type codes of monster generator templates: the names they stand for,
// and their rewrite to the ids of the written type table.
#include "document_fixture.h"

#include "mapedit/document/object_sections.h"
#include "mapedit/document/thing_types.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "testdata/thing_db_builder.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
using qor::map::xfer::MonsterGenerator;

struct Generators {
    qor::things::ThingDb db;
    std::uint16_t appleCode = 0;

    Generators() {
        qor::testdata::ThingDbBuilder b;
        b.addType("Gen", {"CLASS = IMMOBILE", "XFER = MonsterGeneratorXfer"});
        b.addType("Apple", {"CLASS = FOOD"});
        b.addType("Imp", {"CLASS = MONSTER"});
        db = b.parsed();
        appleCode = static_cast<std::uint16_t>(0x8000 + (db.find("Apple") - db.types.data()));
    }

    static qor::map::ObjectRecord record(std::uint16_t code, std::uint8_t carries) {
        qor::map::ObjectXfer x;
        x.header.details = qor::map::ObjectDetails{};
        x.header.detailsFlag = 1;
        x.header.details->inventoryCount = carries;
        qor::map::ObjectRecord r;
        r.typeId = code;
        r.data = x.bytes();
        r.size = static_cast<std::uint32_t>(r.data.size());
        return r;
    }

    // A generator whose one template makes an Imp (code impCode) carrying an Apple.
    MapDocument document(std::uint16_t impCode) const {
        MonsterGenerator gen;
        MonsterGenerator::Template t;
        t.typeName = "Imp";
        t.record = record(impCode, 1);
        t.inventory.push_back(record(appleCode, 0));
        gen.groups = {{t}};
        MapDocument doc;
        DocObject o;
        o.typeName = "Gen";
        o.recordVersion = 63;
        o.header.detailsFlag = 0;
        o.xfer = gen;
        doc.objects[1] = o;
        return doc;
    }

    // The codes of the written copy: the template's, then its item's.
    std::pair<std::uint16_t, std::uint16_t> writtenCodes(const ObjectSections& s) const {
        const qor::map::ObjectXfer x(s.data.records.at(0).data);
        const auto info = requireType(db, "Gen");
        const auto rec =
            qor::map::readXfer(info.kind, x.version, x.data.data(), x.data.size(), info.bits(), x.headerSize());
        const auto& t = std::get<MonsterGenerator>(rec).groups.at(0).at(0);
        return {t.record.typeId, t.inventory.at(0).typeId};
    }
};

std::uint16_t idOf(const ObjectSections& s, std::string_view name) {
    for (const auto& e : s.toc.entries)
        if (e.name == name)
            return e.id;
    return 0;
}

TEST(GeneratorCodes, NamesOfTypeCodes) {
    const Generators g;
    MapDocument doc = g.document(3);
    EXPECT_EQ(typeCodeName(doc, g.appleCode, g.db), "Apple");
    EXPECT_EQ(typeCodeName(doc, 0x8000 + 99, g.db), "");
    EXPECT_EQ(typeCodeName(doc, 3, g.db), ""); // no stored table
    doc.objectToc = qor::map::ObjectToc{1, {{3, "Imp"}, {3, "Apple"}}};
    EXPECT_EQ(typeCodeName(doc, 3, g.db), "Imp");
    EXPECT_EQ(typeCodeName(doc, 4, g.db), "");
    const auto& t = std::get<MonsterGenerator>(doc.objects.at(1).xfer).groups[0][0];
    EXPECT_EQ(templateTypeNames(doc, g.db, t), (std::vector<std::string>{"Imp", "Apple"}));
}

TEST(GeneratorCodes, ATemplateTypeMissingFromTheTableRebuildsIt) {
    const Generators g;
    MapDocument doc = g.document(5);
    doc.objectToc = qor::map::ObjectToc{1, {{1, "Gen"}, {5, "Imp"}}};
    const MapDocument before = doc;
    const ObjectSections s = objectRecords(doc, g.db);
    // Apple, from the item's thing index, is missing: the table is rebuilt
    // by first use and both codes follow it.
    EXPECT_EQ(idOf(s, "Gen"), 1);
    EXPECT_EQ(idOf(s, "Imp"), 2);
    EXPECT_EQ(idOf(s, "Apple"), 3);
    EXPECT_EQ(g.writtenCodes(s), (std::pair<std::uint16_t, std::uint16_t>{2, 3}));
    EXPECT_EQ(doc, before); // the document keeps its codes
}

TEST(GeneratorCodes, AReusedTableKeepsStoredCodesThatNameTheSameType) {
    const Generators g;
    MapDocument doc = g.document(5);
    doc.objectToc = qor::map::ObjectToc{1, {{1, "Gen"}, {5, "Imp"}, {7, "Apple"}}};
    const ObjectSections s = objectRecords(doc, g.db);
    EXPECT_EQ(s.toc, *doc.objectToc);
    EXPECT_EQ(g.writtenCodes(s), (std::pair<std::uint16_t, std::uint16_t>{5, 7}));
    // A stored code naming another type is set to the template type's id.
    doc = g.document(7);
    doc.objectToc = qor::map::ObjectToc{1, {{1, "Gen"}, {5, "Imp"}, {7, "Apple"}}};
    std::get<MonsterGenerator>(doc.objects.at(1).xfer).groups[0][0].typeName = "Imp";
    EXPECT_EQ(g.writtenCodes(objectRecords(doc, g.db)).first, 5);
}

} // namespace
