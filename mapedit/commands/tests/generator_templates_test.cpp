#include "mapedit/commands/generator_templates.h"
#include "mapedit/commands/labels.h"
#include "mapedit/commands/tests/object_fixture.h"
#include "mapedit/document/write_document.h"

#include "qor/map/object_toc.h"
#include "qor/map/xfer_registry.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::object;
using testing::opOf;
using testing::put;

// A goblin with a sword and a shield, as a scratch document.
MapDocument goblinScratch() {
    MapDocument scratch;
    DocObject goblin = object("Goblin", map::xfer::Monster{}, true, 64);
    goblin.header.details->scriptName = "Grunt";
    put(scratch, 1, goblin, 1);
    put(scratch, 2, object("Sword", map::xfer::Weapon{}, true, 64), 2, 1, 1);
    put(scratch, 3, object("Shield", map::xfer::Armor{}, true, 62), 3, 1, 2);
    return scratch;
}

struct Fixture {
    things::ThingDb db = testing::objectThings();
    MapDocument doc;
    GeneratorTemplate stored;

    Fixture() {
        doc.objectToc = map::ObjectToc{};
        doc.objectToc->entries = {{5, "Sword"}, {3, "Goblin"}};
        stored = documentToTemplate(doc, goblinScratch(), db, GeneratorTemplate{});
        map::xfer::MonsterGenerator gen;
        gen.groups = {{stored}};
        put(doc, 1, object("Generator", gen, true, 63), 1);
    }
};

TEST(TypeCodes, NamesAndCodes) {
    const things::ThingDb db = testing::objectThings();
    MapDocument doc;
    EXPECT_EQ(typeNameOfCode(doc, 0x8000, db), "Crate");
    EXPECT_EQ(typeNameOfCode(doc, static_cast<std::uint16_t>(0x8000 + db.types.size()), db), "");
    EXPECT_EQ(typeNameOfCode(doc, 3, db), "");
    EXPECT_EQ(typeCodeOfName(doc, "Sword", db), 0x8002);
    doc.objectToc = map::ObjectToc{};
    doc.objectToc->entries = {{0, "Crate"}, {3, "Chest"}, {5, "Sword"}, {5, "Shield"}};
    EXPECT_EQ(typeNameOfCode(doc, 3, db), "Chest");
    EXPECT_EQ(typeNameOfCode(doc, 0, db), "");
    EXPECT_EQ(typeCodeOfName(doc, "Sword", db), 5);
    // A code listed twice counts with its first name only.
    EXPECT_EQ(typeCodeOfName(doc, "Shield", db), 0x8003);
    EXPECT_EQ(typeCodeOfName(doc, "Nothing", db), 0);
}

TEST(TemplateRecords, EncodeCountsTheInventoryAndDecodeReadsItBack) {
    const things::ThingDb db = testing::objectThings();
    MapDocument doc = goblinScratch();
    const map::ObjectRecord entry = encodeTemplateRecord(doc, db, 1);
    EXPECT_EQ(entry.typeId, 0);
    EXPECT_EQ(entry.size, entry.data.size());
    GeneratorTemplate t;
    t.typeName = "Goblin";
    t.record = entry;
    const std::optional<DocObject> back = decodeTemplate(t, db);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header.details->inventoryCount, 2);
    EXPECT_EQ(back->header.details->scriptName, "Grunt");

    t.record.data.resize(t.record.data.size() / 2);
    EXPECT_FALSE(decodeTemplate(t, db));
    t.record = entry;
    t.typeName = "Nothing";
    EXPECT_FALSE(decodeTemplate(t, db));

    MapDocument bare;
    put(bare, 1, object("Goblin", map::xfer::Monster{}, false, 64), 1);
    put(bare, 2, object("Sword", map::xfer::Weapon{}, true, 64), 2, 1);
    EXPECT_THROW(encodeTemplateRecord(bare, db, 1), FormatError);
}

TEST(TemplateRecords, AtMost255ItemsInOneInventory) {
    const things::ThingDb db = testing::objectThings();
    MapDocument doc;
    put(doc, 1, object("Goblin", map::xfer::Monster{}, true, 64), 1);
    for (std::uint32_t i = 0; i < 255; ++i)
        put(doc, 2 + i, object("Crate"), 2 + i, 1, i);
    GeneratorTemplate t;
    t.typeName = "Goblin";
    t.record = encodeTemplateRecord(doc, db, 1);
    EXPECT_EQ(decodeTemplate(t, db)->header.details->inventoryCount, 255);
    put(doc, 300, object("Crate"), 300, 1, 300);
    try {
        encodeTemplateRecord(doc, db, 1);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: more than 255 items in one inventory");
    }
}

TEST(TemplateRecords, FromObjectKeepsOldItemsOnlyForTheSameType) {
    Fixture f;
    DocObject goblin = *decodeTemplate(f.stored, f.db);
    goblin.header.details->scriptName = "Boss";
    const GeneratorTemplate same = templateFromObject(goblin, f.db, &f.stored);
    EXPECT_EQ(same.inventory, f.stored.inventory);
    EXPECT_EQ(same.record.typeId, f.stored.record.typeId);
    EXPECT_EQ(decodeTemplate(same, f.db)->header.details->inventoryCount, 2);

    goblin.typeName = "Ogre";
    const GeneratorTemplate other = templateFromObject(goblin, f.db, &f.stored);
    EXPECT_TRUE(other.inventory.empty());
    EXPECT_EQ(other.record.typeId, 0);
    EXPECT_EQ(decodeTemplate(other, f.db)->header.details->inventoryCount, 0);
}

TEST(TemplateRecords, KeptItemsThatCarryItemsCountOnlyTheDirectOnes) {
    const things::ThingDb db = testing::objectThings();
    MapDocument scratch;
    put(scratch, 1, object("Goblin", map::xfer::Monster{}, true, 64), 1);
    put(scratch, 2, object("Chest"), 2, 1, 1);
    put(scratch, 3, object("Crate"), 3, 2, 0);
    put(scratch, 4, object("Crate"), 4, 2, 1);
    const GeneratorTemplate old = documentToTemplate(MapDocument{}, scratch, db, GeneratorTemplate{});
    ASSERT_EQ(old.inventory.size(), 3u);
    const GeneratorTemplate kept = templateFromObject(scratch.objects.at(1), db, &old);
    EXPECT_EQ(decodeTemplate(kept, db)->header.details->inventoryCount, 1);
    // The generator writes: its templates nest as one monster with its load.
    map::xfer::MonsterGenerator gen;
    gen.groups = {{kept}};
    EXPECT_NO_THROW(map::writeXfer(gen, 63, {}, 0));
}

TEST(TemplateDocument, TheSwordAndShieldScratchDocument) {
    Fixture f;
    const std::optional<MapDocument> scratch = templateDocument(f.doc, {1, 0, 0}, f.db);
    ASSERT_TRUE(scratch);
    ASSERT_EQ(scratch->objects.size(), 3u);
    EXPECT_EQ(scratch->nextObjectId, 4u);
    EXPECT_EQ(scratch->objectToc, f.doc.objectToc);
    EXPECT_EQ(scratch->objects.at(1).typeName, "Goblin");
    EXPECT_EQ(scratch->objects.at(1).carrier, 0u);
    EXPECT_EQ(scratch->objects.at(2).typeName, "Sword");
    EXPECT_EQ(scratch->objects.at(2).carrier, 1u);
    EXPECT_EQ(scratch->objects.at(2).order, 1u);
    EXPECT_EQ(scratch->objects.at(2).tocId, 5u);
    EXPECT_EQ(scratch->objects.at(3).typeName, "Shield");
    EXPECT_EQ(scratch->objects.at(3).order, 2u);
    EXPECT_EQ(scratch->objects.at(3).tocId, 0x8003u);
    EXPECT_EQ(templateDocument(f.doc, {1, 0, 0}, f.db), scratch); // the same every time

    EXPECT_FALSE(templateDocument(f.doc, {1, 0, 1}, f.db));
    EXPECT_FALSE(templateDocument(f.doc, {1, 1, 0}, f.db));
    EXPECT_FALSE(templateDocument(f.doc, {2, 0, 0}, f.db));
    auto& gen = std::get<map::xfer::MonsterGenerator>(f.doc.objects[1].xfer);
    gen.groups[0][0].inventory[0].typeId = 77; // names no type
    EXPECT_FALSE(templateDocument(f.doc, {1, 0, 0}, f.db));
}

TEST(EditTemplate, CarriesScratchEditsOverToTheGenerator) {
    Fixture f;
    MapDocument scratch = *templateDocument(f.doc, {1, 0, 0}, f.db);
    DocObject boss = scratch.objects.at(1);
    boss.header.details->scriptName = "Boss";
    const Edit inner = makeEdit("Set Script name of Goblin", ReplaceObjectsOp{{{1, boss}}});
    const Edit edit = editTemplate(f.doc, {1, 0, 0}, inner, f.db);
    EXPECT_EQ(edit.label, "Set Script name of Goblin (generator monster)");
    const auto* op = opOf<ReplaceObjectsOp>(edit);
    ASSERT_EQ(op->objects.size(), 1u);
    EXPECT_EQ(op->objects[0].id, 1u);
    const auto& t = std::get<map::xfer::MonsterGenerator>(op->objects[0].object.xfer).groups[0][0];
    EXPECT_EQ(decodeTemplate(t, f.db)->header.details->scriptName, "Boss");
    EXPECT_EQ(t.inventory, f.stored.inventory);

    // Slots change, the order stays: the template is the same.
    DocObject sword = scratch.objects.at(2);
    sword.order = 10;
    DocObject shield = scratch.objects.at(3);
    shield.order = 20;
    EXPECT_EQ(editTemplate(f.doc, {1, 0, 0}, makeEdit("Renumber", ReplaceObjectsOp{{{2, sword}, {3, shield}}}), f.db),
              Edit{});
    EXPECT_EQ(editTemplate(f.doc, {1, 0, 0}, Edit{}, f.db), Edit{});
}

TEST(EditTemplate, NewItemsTypesAndRefusals) {
    Fixture f;
    MapDocument scratch = *templateDocument(f.doc, {1, 0, 0}, f.db);
    DocObject crate = object("Crate");
    crate.carrier = 1;
    crate.order = 3;
    const Edit added = editTemplate(f.doc, {1, 0, 0}, makeEdit("Add", AddObjectsOp{{{4, crate}}}), f.db);
    const auto& t =
        std::get<map::xfer::MonsterGenerator>(opOf<ReplaceObjectsOp>(added)->objects[0].object.xfer).groups[0][0];
    ASSERT_EQ(t.inventory.size(), 3u);
    EXPECT_EQ(t.inventory[0].typeId, 5);
    EXPECT_EQ(t.inventory[2].typeId, 0x8000);

    DocObject renamed = scratch.objects.at(1);
    renamed.typeName = "Ogre";
    const Edit retyped = editTemplate(f.doc, {1, 0, 0}, makeEdit("Type", ReplaceObjectsOp{{{1, renamed}}}), f.db);
    const auto& r =
        std::get<map::xfer::MonsterGenerator>(opOf<ReplaceObjectsOp>(retyped)->objects[0].object.xfer).groups[0][0];
    EXPECT_EQ(r.typeName, "Ogre");
    EXPECT_EQ(r.record.typeId, 0);
    EXPECT_EQ(r.inventory.size(), 2u);

    try {
        editTemplate(f.doc, {1, 0, 0}, makeEdit("Delete", RemoveObjectsOp{{1}}), f.db);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: a generator template is one monster");
    }
    DocObject second = object("Crate");
    EXPECT_THROW(editTemplate(f.doc, {1, 0, 0}, makeEdit("Place", AddObjectsOp{{{9, second}}}), f.db), FormatError);
    try {
        editTemplate(f.doc, {1, 2, 0}, makeEdit("Delete", RemoveObjectsOp{{1}}), f.db);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: that generator template's records can't be read");
    }
    DocObject unknown = object("Nowhere");
    unknown.carrier = 1;
    try {
        documentToTemplate(
            f.doc,
            [&] {
                MapDocument s = scratch;
                s.objects[4] = unknown;
                return s;
            }(),
            f.db, f.stored);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STRNE(e.what(), "");
    }
}

TEST(TemplateOfType, AFreshMonsterWithoutItems) {
    const things::ThingDb db = testing::objectThings();
    testing::FakeMaker maker(db);
    const GeneratorTemplate t = templateOfType(maker, "Goblin");
    EXPECT_EQ(t.typeName, "Goblin");
    EXPECT_TRUE(t.inventory.empty());
    EXPECT_EQ(t.record.typeId, 0);
    EXPECT_TRUE(decodeTemplate(t, db));
}

} // namespace
} // namespace qor::mapedit
