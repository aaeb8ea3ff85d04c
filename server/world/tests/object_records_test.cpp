// Objects of the world written back as object records: headers, nesting,
// order, the table of contents, the kind records and a save loaded again.

#include "server/maps/buff_restore.h"
#include "server/maps/map_records.h"
#include "server/maps/object_sections.h"
#include "server/rules/seam_overrides.h"
#include "server/world/monster_data.h"
#include "server/world/object_prototypes.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

namespace x = qor::map::xfer;
using qor::testdata::MapBuilder;

qor::things::ThingDb recordThings() {
    qor::testdata::ThingDbBuilder b;
    auto shown = [](qor::things::ThingType& t) {
        t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
    };
    shown(b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20", "COLLIDE = NoCollide"}));
    shown(b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4", "XFER = WeaponXfer"}));
    shown(b.addTypeOfClass("Bag", "OBSTACLE", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Ring", "TREASURE", {}));
    shown(b.addTypeOfClass("Ghoul", "MONSTER",
                           {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                            "XFER = MonsterXfer"}));
    shown(b.addTypeOfClass(
        "Villager", "MONSTER",
        {"SUBCLASS = NPC", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate", "XFER = NPCXfer"}));
    shown(b.addTypeOfClass(
        "Trader", "MONSTER",
        {"SUBCLASS = SHOPKEEPER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate", "XFER = MonsterXfer"}));
    shown(b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "XFER = DoorXfer"}));
    shown(b.addTypeOfClass("Sign", "READABLE", {"XFER = ReadableXfer"}));
    shown(b.addTypeOfClass("Teleporter", "TRANSPORTER", {"XFER = TransporterXfer"}));
    shown(b.addTypeOfClass("Plate", "TRIGGER", {"XFER = TriggerXfer"}));
    shown(b.addTypeOfClass("Generator", "MONSTERGENERATOR", {"XFER = MonsterGeneratorXfer", "EXTENT = CIRCLE 10"}));
    shown(b.addTypeOfClass("SaveGameLocation", "IMMOBILE", {}));
    shown(b.addTypeOfClass("RoundChakram", "WEAPON", {"SUBCLASS = CHAKRAM", "XFER = WeaponXfer"}));
    shown(b.addTypeOfClass("ChakramInMotion", "MISSILE + WEAPON", {"SUBCLASS = CHAKRAM"}));
    shown(b.addTypeOfClass("Tree", "IMMOBILE", {"FLAGS = NO_COLLIDE"}));
    shown(b.addTypeOfClass("Ember", "OBSTACLE", {"FLAGS = TRANSIENT"}));
    shown(b.addTypeOfClass("SpellBook", "READABLE", {"XFER = SpellRewardXfer"}));
    shown(b.addTypeOfClass("AbilityBook", "READABLE", {"XFER = AbilityRewardXfer"}));
    shown(b.addTypeOfClass("GuideBook", "READABLE", {"XFER = FieldGuideXfer"}));
    shown(b.addTypeOfClass("Glyph", "OBSTACLE", {"XFER = GlyphXfer"}));
    shown(b.addTypeOfClass("Oddity", "OBSTACLE", {"XFER = NoSuchXfer"}));
    shown(b.addTypeOfClass("OrbStaff", "WAND + WEAPON", {"SUBCLASS = STAFF_OBLIVION_ORB", "XFER = WeaponXfer"}));
    shown(
        b.addTypeOfClass("HalberdStaff", "WAND + WEAPON", {"SUBCLASS = STAFF_OBLIVION_HALBERD", "XFER = WeaponXfer"}));
    shown(b.addTypeOfClass("Gold", "TREASURE", {"XFER = GoldXfer"}));
    shown(b.addTypeOfClass("Pit", "HOLE", {"XFER = HoleXfer", "COLLIDE = TrapDoorCollide"}));
    shown(b.addTypeOfClass("Mover", "OBSTACLE", {"XFER = MoverXfer", "UPDATE = MoverUpdate"}));
    shown(b.addTypeOfClass("Sentry", "OBSTACLE", {"XFER = SentryXfer", "UPDATE = SentryGlobeUpdate"}));
    shown(b.addTypeOfClass("Lift", "ELEVATOR", {"XFER = ElevatorXfer"}));
    shown(b.addTypeOfClass("Shaft", "ELEVATOR_SHAFT", {"XFER = ElevatorShaftXfer"}));
    b.addTypeOfClass("Unseen", "OBSTACLE", {}); // no image: never written
    shown(b.addTypeOfClass("Marker", "IMMOBILE", {"CREATE = RewardMarkerCreate", "XFER = RewardMarkerXfer"}));
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = recordThings();
    return db;
}

// Seams the record save and the buff restore ask: the map script's
// functions, spells cast (applied as the spell's enchantment) and the
// running Shield spells.
struct RecordSeams : SeamOverrides {
    std::set<std::string, std::less<>> functions;
    std::map<std::uint32_t, std::uint32_t> shields;
    struct Cast {
        std::uint32_t spell, caster, target;
        std::uint8_t power;
    };
    std::vector<Cast> casts;

    bool scriptHasFunction(World&, std::string_view name) override { return functions.count(name) != 0; }
    bool castSpell(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint8_t power,
                   float, float) override {
        casts.push_back({spell, caster.id, target ? target->id : 0, power});
        for (std::uint32_t bit = 0; bit < 32; ++bit)
            if (enchantmentSpell(bit) == spell && target)
                ctx.world.enchant(*target, bit, 999, power);
        if (spell == 51 && target)
            shields[target->id] = 500;
        return true;
    }
    bool lastingShield(World&, std::uint32_t id, std::uint32_t& remaining) override {
        auto it = shields.find(id);
        if (it == shields.end())
            return false;
        remaining = it->second;
        return true;
    }
    void setLastingShield(World&, std::uint32_t id, std::uint32_t value) override {
        if (auto it = shields.find(id); it != shields.end())
            it->second = value;
    }
};

struct Fixture {
    RecordSeams seams;
    World world;
    Fixture() {
        world.seams = &seams;
        world.frame = 1000;
        world.nextObjectId = 100; // ids a map could have placed
    }
    ServerObject& make(std::string_view type, float px = 100, float py = 100) {
        ServerObject* o = world.createObject(things(), type, px, py);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    void carry(ServerObject& holder, ServerObject& item) {
        holder.inventory.push_back(item.id);
        item.holderId = holder.id;
    }
    qor::map::ObjectXfer recordOf(ServerObject& o) {
        return qor::map::ObjectXfer(objectRecordOf(world, things(), nullptr, world.frame, o));
    }
    ObjectSections save() { return objectSections(world, things(), nullptr, world.frame); }
};

qor::map::XferRecord kindOf(const qor::map::ObjectXfer& r, std::string_view typeName) {
    const qor::things::ThingType* type = things().find(typeName);
    return qor::map::readXfer(type->lastField("XFER").value_or("DefaultXfer"), r.version, r.data.data(), r.data.size(),
                              {type->classBits(), type->subclassBits()}, r.headerSize());
}

template <class T>
T kindAs(const qor::map::ObjectXfer& r, std::string_view typeName) {
    auto k = kindOf(r, typeName);
    EXPECT_TRUE(std::holds_alternative<T>(k)) << typeName;
    return std::get_if<T>(&k) ? std::get<T>(k) : T{};
}

std::string tocName(const ObjectSections& s, std::uint16_t id) {
    for (const auto& e : s.toc.entries)
        if (e.id == id)
            return e.name;
    return "?";
}

// The type names and inventory counts of the ObjectData entries in order.
std::vector<std::pair<std::string, int>> entries(const ObjectSections& s) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : s.data.records) {
        const qor::map::ObjectXfer r(e.data);
        out.emplace_back(tocName(s, e.typeId), r.header.details ? r.header.details->inventoryCount : 0);
    }
    return out;
}

TEST(ObjectRecords, HeaderDetailsAppearOnlyWhenTheObjectDiffersFromItsType) {
    Fixture f;
    ServerObject& plain = f.make("Chest", 10.5f, 20.25f);
    plain.linkId = 42;
    const auto r = f.recordOf(plain);
    EXPECT_EQ(r.header.version, 64);
    EXPECT_EQ(r.header.extent, 42u);
    EXPECT_EQ(r.header.scriptId, plain.scriptId);
    EXPECT_FLOAT_EQ(r.header.x, 10.5f);
    EXPECT_EQ(r.header.detailsFlag, 0);
    EXPECT_FALSE(r.header.details);

    // A decay alone on a type without TRANSIENT: details, TRANSIENT, frames left.
    ServerObject& decaying = f.make("Chest");
    decaying.decayFrame = 1300;
    const auto d = f.recordOf(decaying);
    ASSERT_TRUE(d.header.details);
    EXPECT_EQ(d.header.detailsFlag, 0xFF);
    EXPECT_TRUE(d.header.details->flags & object_flag::TRANSIENT);
    EXPECT_EQ(d.header.details->decay, std::optional<std::uint32_t>(300));
    // A type that has TRANSIENT: the same object is plain, its decay unsaved.
    ServerObject& ember = f.make("Ember");
    ember.decayFrame = 1300;
    EXPECT_FALSE(f.recordOf(ember).header.details);

    ServerObject& named = f.make("Chest");
    named.name = handlerAtom(std::string(300, 'n'));
    named.team = 3;
    named.stateBits = 0xFF;
    const auto n = f.recordOf(named);
    ASSERT_TRUE(n.header.details);
    EXPECT_EQ(n.header.details->scriptName, std::string(255, 'n'));
    EXPECT_EQ(n.header.details->team, 3);
    EXPECT_EQ(n.header.details->xStatus, 0x5Eu);
    // decay counts from the timer when there is no decay frame
    EXPECT_EQ(n.header.details->decay, std::optional<std::uint32_t>(named.timer - 1000));
}

TEST(ObjectRecords, HandlerNamesSurviveOnlyWhenTheMapScriptHasTheFunction) {
    Fixture f;
    ServerObject& a = f.make("Chest");
    a.pickupHandler = {7, 0, handlerAtom("OnPickup")};
    const auto none = f.recordOf(a);
    // The name is no function of the script: written empty, value kept, and
    // then the object is as plain as its type.
    EXPECT_FALSE(none.header.details);
    f.seams.functions.insert("OnPickup");
    const auto named = f.recordOf(a);
    ASSERT_TRUE(named.header.details);
    ASSERT_TRUE(named.header.details->onPickup);
    EXPECT_EQ(named.header.details->onPickup->name, "OnPickup");
    EXPECT_EQ(named.header.details->onPickup->flags, 7u);
    EXPECT_EQ(named.header.details->onPickup->version, 1);
    a.team = 1;
    f.seams.functions.clear();
    const auto kept = f.recordOf(a);
    ASSERT_TRUE(kept.header.details);
    EXPECT_EQ(kept.header.details->onPickup->name, "");
    EXPECT_EQ(kept.header.details->onPickup->flags, 7u);
}

TEST(ObjectRecords, CarriedObjectsNestDepthFirstAndOnlyWrittenOnesCount) {
    Fixture f;
    ServerObject& chest = f.make("Chest");
    ServerObject& p1 = f.make("Potion");
    ServerObject& p2 = f.make("Sword");
    ServerObject& gone = f.make("Potion");
    ServerObject& deleted = f.make("Potion");
    ServerObject& unseen = f.make("Unseen");
    for (ServerObject* o : {&p1, &gone, &p2, &deleted, &unseen})
        f.carry(chest, *o);
    gone.flags |= object_flag::DESTROYED;
    deleted.deleted = 1;
    const ObjectSections s = f.save();
    EXPECT_TRUE(s.leftOut.empty());
    // A carried object is written whether its type has an image or not:
    // being carried gives its type a place.
    auto got = entries(s);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (std::pair<std::string, int>{"Chest", 3}));
    EXPECT_EQ(got[1], (std::pair<std::string, int>{"Potion", 0}));
    EXPECT_EQ(got[2], (std::pair<std::string, int>{"Sword", 0}));
    EXPECT_EQ(got[3], (std::pair<std::string, int>{"Unseen", 0}));

    // One record of the holder alone counts every inventory entry that names
    // an object of the world, whatever its state.
    chest.inventory.push_back(99999);
    const auto r = f.recordOf(chest);
    ASSERT_TRUE(r.header.details);
    EXPECT_EQ(r.header.details->inventoryCount, 5);
}

TEST(ObjectRecords, AnInventoryThatHoldsItselfEndsTheSaveOfThatBranch) {
    Fixture f;
    ServerObject& chest = f.make("Chest");
    ServerObject& bag = f.make("Bag");
    f.carry(chest, bag);
    bag.inventory.push_back(chest.id); // broken: the chest is also in the bag
    const ObjectSections s = f.save();
    ASSERT_FALSE(s.leftOut.empty());
    EXPECT_NE(s.leftOut[0].find("carried too deep"), std::string::npos);
    EXPECT_EQ(s.data.records.size(), qor::map::maxInventoryDepth);
}

TEST(ObjectRecords, SaveOrderAndTableOfContents) {
    Fixture f;
    f.world.frame = 10;
    ServerObject& old = f.make("Chest");
    ServerObject& placedB = f.make("Potion");
    ServerObject& placedA = f.make("Potion");
    f.world.frame = 20;
    ServerObject& newer = f.make("Sword");
    f.world.frame = 5;
    ServerObject& marker = f.make("SaveGameLocation");
    f.world.frame = 1000;
    // The map placed A before B; the chest was made later during play.
    f.world.mapPlacedIds = {placedA.id, placedB.id};
    // A bag in the chest holding a ring: the ring's type is used nowhere else.
    ServerObject& bag = f.make("Bag");
    ServerObject& ring = f.make("Ring");
    bag.createdFrame = ring.createdFrame = 10;
    f.carry(old, bag);
    f.carry(bag, ring);
    const ObjectSections s = f.save();
    const auto got = entries(s);
    std::vector<std::string> names;
    for (const auto& [name, count] : got)
        names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"SaveGameLocation", "Sword", "Chest", "Bag", "Ring", "Potion", "Potion"}));
    // The two potions: map order, A first.
    const qor::map::ObjectXfer last(s.data.records.back().data);
    EXPECT_EQ(last.header.scriptId, placedB.scriptId);
    // One place per type, handed out in order of first use; the ring, two
    // levels down, gets one too.
    ASSERT_EQ(s.toc.entries.size(), 6u);
    std::map<std::string, std::uint16_t> place;
    for (const auto& e : s.toc.entries)
        place[e.name] = e.id;
    EXPECT_EQ(place["SaveGameLocation"], 1);
    EXPECT_EQ(place["Sword"], 2);
    EXPECT_EQ(place["Chest"], 3);
    EXPECT_EQ(place["Bag"], 4);
    EXPECT_EQ(place["Ring"], 5);
    EXPECT_EQ(place["Potion"], 6);
    EXPECT_EQ(qor::map::ObjectXfer(s.data.records[0].data).header.scriptId, marker.scriptId);
    EXPECT_EQ(qor::map::ObjectXfer(s.data.records[1].data).header.scriptId, newer.scriptId);
}

TEST(ObjectRecords, AChakramInFlightIsSavedAsTheWeaponItCarries) {
    Fixture f;
    ServerObject& flying = f.make("ChakramInMotion", 500, 600);
    ServerObject& weapon = f.make("RoundChakram", 1, 1);
    f.carry(flying, weapon);
    ServerObject& empty = f.make("ChakramInMotion", 50, 60);
    (void)empty;
    const ObjectSections s = f.save();
    ASSERT_EQ(s.data.records.size(), 1u);
    EXPECT_EQ(tocName(s, s.data.records[0].typeId), "RoundChakram");
    const qor::map::ObjectXfer r(s.data.records[0].data);
    EXPECT_FLOAT_EQ(r.header.x, 500);
    EXPECT_FLOAT_EQ(r.header.y, 600);
    EXPECT_FLOAT_EQ(weapon.x, 500); // the save moves it, as stock saves do
}

TEST(ObjectRecords, KeptSceneryRecordsAreWrittenUnlessTheWorldKeepsThemAsObjects) {
    MapBuilder b;
    b.addObject("Tree", 9, 50.7f, 60.2f);
    b.addObject("Chest", 10, 80, 80);
    Fixture f;
    f.world.readMapSections(b.build(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 200, {});
    ASSERT_EQ(f.world.staticObjects.size(), 1u);
    const std::uint32_t scriptIds = f.world.nextScriptId;
    ObjectSections s = f.save();
    EXPECT_EQ(f.world.nextScriptId, scriptIds + 1);
    ASSERT_EQ(s.data.records.size(), 2u);
    const qor::map::ObjectXfer tree(s.data.records[1].data);
    EXPECT_EQ(tocName(s, s.data.records[1].typeId), "Tree");
    EXPECT_EQ(tree.header.extent, 9u);
    EXPECT_EQ(tree.header.scriptId, 9u);
    EXPECT_FLOAT_EQ(tree.header.x, 50.5f);
    EXPECT_FLOAT_EQ(tree.header.y, 60.5f);
    f.world.flags |= world_flag::StaticAsObjects;
    s = f.save();
    EXPECT_EQ(s.data.records.size(), 1u);
}

TEST(ObjectRecords, KindRecordsOfSimpleThings) {
    Fixture f;
    ServerObject& sign = f.make("Sign");
    sign.readableText = handlerAtom("map:Hi");
    EXPECT_EQ(kindAs<x::Readable>(f.recordOf(sign), "Sign").text, std::string("map:Hi\0", 7));
    sign.readableText = nullptr;
    EXPECT_EQ(kindAs<x::Readable>(f.recordOf(sign), "Sign").text, std::string("\0", 1));

    ServerObject& door = f.make("Door");
    door.doorLock = 5;
    door.doorSwing = 8;
    door.doorDirection = 0;
    EXPECT_EQ(kindAs<x::Door>(f.recordOf(door), "Door"), (x::Door{8, 5, 0}));

    // A transporter made at run time writes its live target; unaimed, 0; one
    // made from a map record writes the extent the record named.
    ServerObject& tp = f.make("Teleporter");
    tp.transporterData.make().target = 17;
    EXPECT_EQ(kindAs<x::Transporter>(f.recordOf(tp), "Teleporter").target, 17u);
    tp.transporterData->target = 0;
    EXPECT_EQ(kindAs<x::Transporter>(f.recordOf(tp), "Teleporter").target, 0u);
    MapBuilder::Object mo;
    mo.typeName = "Teleporter";
    mo.version = 60;
    mo.data = MapBuilder::kindData(x::Transporter{42}, 60, 0x400, 0, mo);
    tp.mapLinks = std::make_shared<const qor::map::ObjectXfer>(MapBuilder::recordBytes(mo));
    tp.transporterData->target = 17;
    EXPECT_EQ(kindAs<x::Transporter>(f.recordOf(tp), "Teleporter").target, 42u);

    ServerObject& plate = f.make("Plate");
    const auto t = kindAs<x::Trigger>(f.recordOf(plate), "Plate");
    EXPECT_EQ(t.edge, (x::Colour{0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(t.back, (x::Colour{0x0A, 0x0A, 0x0A}));

    ServerObject& spellBook = f.make("SpellBook");
    EXPECT_EQ(kindAs<x::SpellReward>(f.recordOf(spellBook), "SpellBook").spell, "SPELL_INVALID");
    MapBuilder::Object bo;
    bo.typeName = "SpellBook";
    bo.version = 60;
    bo.data = MapBuilder::kindData(x::SpellReward{"SPELL_BLINK"}, 60, 0x40000, 0, bo);
    spellBook.mapLinks = std::make_shared<const qor::map::ObjectXfer>(MapBuilder::recordBytes(bo));
    EXPECT_EQ(kindAs<x::SpellReward>(f.recordOf(spellBook), "SpellBook").spell, "SPELL_BLINK");
    spellBook.rewardId = 43;
    EXPECT_EQ(kindAs<x::SpellReward>(f.recordOf(spellBook), "SpellBook").spell, "SPELL_CHAIN_LIGHTNING");

    ServerObject& ability = f.make("AbilityBook");
    ability.rewardId = 9;
    EXPECT_EQ(kindAs<x::AbilityReward>(f.recordOf(ability), "AbilityBook").ability, "");
    ability.rewardId = 2;
    EXPECT_EQ(kindAs<x::AbilityReward>(f.recordOf(ability), "AbilityBook").ability, "ABILITY_WARCRY");

    ServerObject& glyph = f.make("Glyph");
    glyph.glyphData.make().spellCount = 7;
    glyph.glyphData->spells = {4, 4, 4, 4, 4};
    EXPECT_EQ(kindAs<x::Glyph>(f.recordOf(glyph), "Glyph").spells.size(), 5u);

    ServerObject& odd = f.make("Oddity");
    EXPECT_TRUE(std::holds_alternative<x::Default>(
        qor::map::readXfer("DefaultXfer", 60, nullptr, 0, {}, f.recordOf(odd).headerSize())));
    EXPECT_TRUE(f.recordOf(odd).data.empty());
}

TEST(ObjectRecords, AMarkersAbilityListKeepsEveryNameItsFlagsHold) {
    // Ability 0 ("ABILITY_INVALID") is a name a marker's list may hold: it is
    // written back with the others, each by its own id.
    Fixture f;
    ServerObject& marker = f.make("Marker");
    ASSERT_TRUE(marker.rewardData);
    marker.rewardData->abilities = {1, 0, 0, 1, 0, 1};
    EXPECT_EQ(kindAs<x::RewardMarker>(f.recordOf(marker), "Marker").abilities,
              (std::vector<std::string>{"ABILITY_INVALID", "ABILITY_HARPOON", "ABILITY_EYE_OF_THE_WOLF"}));
}

TEST(ObjectRecords, KindRecordsOfItemsAndMechanisms) {
    Fixture f;
    // Only the staffs that hold charges write them.
    ServerObject& orb = f.make("OrbStaff");
    orb.charges = 3;
    orb.maxCharges = 9;
    orb.chargePercent = 40;
    orb.health = 77;
    orb.itemFlags = 1;
    const auto w = kindAs<x::Weapon>(f.recordOf(orb), "OrbStaff");
    EXPECT_EQ(w.charges, (x::WeaponCharges{3, 9, 40}));
    EXPECT_EQ(w.durability, 77);
    EXPECT_EQ(w.flags, 1u);
    EXPECT_EQ(w.modifiers, x::ModifierNames{}); // no modifier table: empty names
    ServerObject& halberd = f.make("HalberdStaff");
    halberd.charges = 3;
    EXPECT_FALSE(kindAs<x::Weapon>(f.recordOf(halberd), "HalberdStaff").charges);

    ServerObject& gold = f.make("Gold");
    gold.goldAmount = 250;
    EXPECT_EQ(kindAs<x::Gold>(f.recordOf(gold), "Gold").amount, 250u);

    // A trap door: its live state; without one, empty with a version-1 handler.
    ServerObject& pit = f.make("Pit");
    EXPECT_EQ(kindAs<x::Hole>(f.recordOf(pit), "Pit").onStepped.version, 1);
    TrapDoorData& trap = pit.trapDoorData.make();
    trap.steppedOn = handlerAtom("Fall");
    trap.argument = 4;
    trap.fallX = 12.9f;
    trap.fallY = -3.5f;
    trap.timing1 = 700;
    trap.timing2 = 60;
    trap.stepped = 1;
    f.seams.functions.insert("Fall");
    const auto hole = kindAs<x::Hole>(f.recordOf(pit), "Pit");
    EXPECT_EQ(hole.onStepped.name, "Fall");
    EXPECT_EQ(hole.onStepped.flags, 4u);
    EXPECT_EQ(hole.fallX, 12);
    EXPECT_EQ(hole.fallY, -3);
    EXPECT_EQ(hole.opensAt, 700u);
    EXPECT_EQ(hole.timeout, 60);
    EXPECT_EQ(hole.stepped, 1u);

    // Elevators name their partner: by the map's extent, else by the live id.
    ServerObject& lift = f.make("Lift");
    lift.partnerId = 77;
    lift.elevatorLevel = 64;
    lift.elevatorState = 2;
    EXPECT_EQ(kindAs<x::Elevator>(f.recordOf(lift), "Lift"), (x::Elevator{77, 64, 2}));
    ServerObject& shaft = f.make("Shaft");
    MapBuilder::Object so;
    so.typeName = "Shaft";
    so.version = 60;
    so.data = MapBuilder::kindData(x::ElevatorShaft{31}, 60, 0x8000, 0, so);
    shaft.mapLinks = std::make_shared<const qor::map::ObjectXfer>(MapBuilder::recordBytes(so));
    shaft.partnerId = 5;
    EXPECT_EQ(kindAs<x::ElevatorShaft>(f.recordOf(shaft), "Shaft").link, 31u);

    // A pressure plate with its live handlers and masks.
    ServerObject& plate = f.make("Plate");
    plate.shapeWidth = 30.7f;
    plate.shapeHeight = 20;
    plate.animState = 1;
    TriggerData& t = plate.triggerData.make();
    t.press = {1, 0, handlerAtom("Fall")};
    t.touch = {2, 0, handlerAtom("Missing")};
    t.allowedClasses = 0x4;
    t.allowedTeam = 2;
    t.state = 1;
    const auto tr = kindAs<x::Trigger>(f.recordOf(plate), "Plate");
    EXPECT_EQ(tr.sizeX, 30u);
    EXPECT_EQ(tr.sizeY, 20u);
    EXPECT_EQ(tr.onPressed.name, "Fall");
    EXPECT_EQ(tr.onCollided.name, "");
    EXPECT_EQ(tr.onCollided.flags, 2u);
    EXPECT_EQ(tr.allowed, 0x4u);
    EXPECT_EQ(tr.allowedTeam, 2);
    EXPECT_EQ(tr.state, 1);
    EXPECT_EQ(tr.anim, 1u);
}

// What the writers put in a record, the map record readers take back into
// the same fields: the two sides pair their fields alike.
TEST(ObjectRecords, KindFieldsReadBackIntoTheSameObjectFields) {
    Fixture f;
    auto reread = [&](ServerObject& o) {
        ServerObject back;
        objectFromRecord(back, f.recordOf(o), atomName(o.typeAtom), f.world, things(), nullptr, 0x1800, {},
                         f.world.frame);
        return back;
    };
    ServerObject& mover = f.make("Mover");
    MoverData& md = mover.moverData.make();
    md.state = 2;
    md.values = {3, 4, 5, 6};
    md.more = 7;
    mover.baseSpeed = 1.5f;
    mover.speed = 0.5f;
    const ServerObject m = reread(mover);
    ASSERT_TRUE(m.moverData);
    EXPECT_EQ(m.moverData->state, 2);
    EXPECT_EQ(m.moverData->values, md.values);
    EXPECT_EQ(m.moverData->more, 7u);
    EXPECT_FLOAT_EQ(m.baseSpeed, 1.5f);
    EXPECT_FLOAT_EQ(m.speed, 0.5f);

    ServerObject& sentry = f.make("Sentry");
    sentry.sentryData.make().values = {0.25f, 1.5f, 0.125f};
    const ServerObject se = reread(sentry);
    ASSERT_TRUE(se.sentryData);
    EXPECT_EQ(se.sentryData->values, sentry.sentryData->values);

    ServerObject& pit = f.make("Pit");
    TrapDoorData& trap = pit.trapDoorData.make();
    trap.argument = 9;
    trap.fallX = 40;
    trap.fallY = 50;
    trap.timing1 = 123;
    trap.timing2 = 45;
    trap.stepped = 1;
    const ServerObject p = reread(pit);
    ASSERT_TRUE(p.trapDoorData);
    EXPECT_EQ(p.trapDoorData->argument, 9u);
    EXPECT_FLOAT_EQ(p.trapDoorData->fallX, 40);
    EXPECT_FLOAT_EQ(p.trapDoorData->fallY, 50);
    EXPECT_EQ(p.trapDoorData->timing1, 123u);
    EXPECT_EQ(p.trapDoorData->timing2, 45);
    EXPECT_EQ(p.trapDoorData->stepped, 1);

    ServerObject& plate = f.make("Plate");
    plate.shapeWidth = 30;
    plate.shapeHeight = 20;
    TriggerData& t = plate.triggerData.make();
    f.seams.functions.insert("Press");
    t.press = {1, 0, handlerAtom("Press")};
    t.flags = 2;
    t.allowedClasses = 4;
    t.ignoredClasses = 8;
    t.allowedTeam = 1;
    t.ignoredTeam = 3;
    t.state = 5;
    const ServerObject tr = reread(plate);
    ASSERT_TRUE(tr.triggerData);
    EXPECT_FLOAT_EQ(tr.shapeWidth, 30);
    EXPECT_FLOAT_EQ(tr.shapeHeight, 20);
    EXPECT_EQ(atomName(tr.triggerData->press.atom), "Press");
    EXPECT_EQ(tr.triggerData->press.argument, 1u);
    EXPECT_EQ(tr.triggerData->flags, 2u);
    EXPECT_EQ(tr.triggerData->allowedClasses, 4u);
    EXPECT_EQ(tr.triggerData->ignoredClasses, 8u);
    EXPECT_EQ(tr.triggerData->allowedTeam, 1);
    EXPECT_EQ(tr.triggerData->ignoredTeam, 3);
    EXPECT_EQ(tr.triggerData->state, 5);

    ServerObject& villager = f.make("Villager");
    MonsterData& vm = *villager.monsterData;
    villager.facing = 64;
    villager.health = 33;
    villager.maxHealth = 90;
    villager.experience = 7.5f;
    vm.aggression = 0.75f;
    vm.escortName = "Mayor";
    vm.spellFlags[4] = 0x11;
    vm.glyphSpells = {4, 0, 0};
    vm.initialAction = ai::ACTION_GUARD;
    vm.colours[2] = {1, 2, 3};
    vm.spellDelays[1] = {5, 6};
    vm.npcSpeedLevel = 0.3f;
    const ServerObject v = reread(villager);
    ASSERT_TRUE(v.monsterData);
    EXPECT_EQ(v.facing, 64);
    EXPECT_EQ(v.health, 33);
    EXPECT_EQ(v.maxHealth, 90);
    EXPECT_FLOAT_EQ(v.experience, 7.5f);
    EXPECT_FLOAT_EQ(v.monsterData->aggression, 0.75f);
    EXPECT_EQ(v.monsterData->escortName, "Mayor");
    EXPECT_EQ(v.monsterData->spellFlags[4], 0x11u);
    EXPECT_EQ(v.monsterData->glyphSpells, vm.glyphSpells);
    EXPECT_EQ(v.monsterData->initialAction, ai::ACTION_GUARD);
    EXPECT_EQ(v.monsterData->colours[2], vm.colours[2]);
    EXPECT_EQ(v.monsterData->spellDelays[1].max, 6);
    EXPECT_FLOAT_EQ(v.monsterData->npcSpeedLevel, 0.3f);
}

TEST(ObjectRecords, CreatureRecordsSnapshotTheAiState) {
    Fixture f;
    ServerObject& ghoul = f.make("Ghoul");
    ASSERT_TRUE(ghoul.monsterData);
    ServerObject& target = f.make("Chest");
    MonsterData& m = *ghoul.monsterData;
    ghoul.enchantments =
        (1u << enchant::HASTED) | (1u << enchant::INVISIBLE) | (1u << enchant::SHIELD) | (1u << enchant::CHARMING);
    ghoul.enchantPower[enchant::HASTED] = 3;
    ghoul.enchantFrames[enchant::HASTED] = 250;
    m.initialAction = 5;
    m.top = 0;
    m.stack[0].kind = 26; // ACTION_FACE_OBJECT: one object argument
    m.stack[0].setWordA(target.id);
    m.enemy = target.id;
    m.localPlanFrame = 0;
    const std::uint32_t targetId = target.id;
    f.world.deleteObject(target);
    f.world.removeDeletedObjects(nullptr);
    ASSERT_EQ(f.world.objects.count(targetId), 0u);
    const auto rec = kindAs<x::Monster>(f.recordOf(ghoul), "Ghoul");
    ASSERT_EQ(rec.buffs.entries.size(), 3u);
    EXPECT_EQ(rec.buffs.entries[0].name, "ENCHANT_HASTED");
    EXPECT_EQ(rec.buffs.entries[0].level, 3);
    EXPECT_EQ(rec.buffs.entries[0].frames, 250u);
    EXPECT_EQ(rec.buffs.entries[1].name, "ENCHANT_SHIELD");
    EXPECT_EQ(rec.buffs.entries[1].shieldHealth, 100u); // no lasting shield spell
    EXPECT_EQ(rec.buffs.entries[2].name, "ENCHANT_INVISIBLE");
    EXPECT_EQ(rec.action, "ACTION_INVALID");
    ASSERT_TRUE(rec.actionData.body);
    ASSERT_EQ(rec.actionData.body->stack.size(), 1u);
    ASSERT_EQ(rec.actionData.body->stack[0].arguments.size(), 1u);
    EXPECT_EQ(rec.actionData.body->stack[0].arguments[0].value, 0u); // the deleted target
    EXPECT_EQ(rec.actionData.body->value13, 0u);
    EXPECT_EQ(rec.actionData.body->value1, 1000u);
    // The save raises the live creature's frame counters to at least 1.
    EXPECT_EQ(m.localPlanFrame, 1u);

    f.seams.shields[ghoul.id] = 40;
    m.initialAction = 4;
    const auto shielded = kindAs<x::Monster>(f.recordOf(ghoul), "Ghoul");
    EXPECT_EQ(shielded.buffs.entries[1].shieldHealth, 40u);
    EXPECT_EQ(shielded.action, "ACTION_GUARD");
}

TEST(ObjectRecords, ACreatureMadeDuringPlayIsSavedMortalWithItsTableBytesInRecordOrder) {
    Fixture f;
    ServerObject& ghoul = f.make("Ghoul");
    ASSERT_TRUE(ghoul.monsterData);
    MonsterData& m = *ghoul.monsterData;
    // A fresh creature takes its health from the table: it is not immortal.
    const auto fresh = kindAs<x::Monster>(f.recordOf(ghoul), "Ghoul");
    EXPECT_EQ(fresh.immortal, 0);
    EXPECT_EQ(fresh.fromType, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    // Resume, retreat, whole status and spell set, in that order.
    m.fromTable[from_table::Resume] = 0;
    m.fromTable[from_table::Status] = 0;
    m.fromTable[from_table::Health] = 1;
    const auto kept = kindAs<x::Monster>(f.recordOf(ghoul), "Ghoul");
    EXPECT_EQ(kept.immortal, 1);
    EXPECT_EQ(kept.fromType, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));
}

TEST(ObjectRecords, ShopItemsNameTheirBooks) {
    Fixture f;
    ServerObject& trader = f.make("Trader");
    ShopData& shop = trader.shopData.make();
    shop.items.push_back({"GuideBook", 1, 0, "NoSuchCreature", {255, 255, 255, 255}});
    shop.items.push_back({"GuideBook", 1, 0, "Ghoul", {255, 255, 255, 255}});
    shop.items.push_back({"Sword", 2, 0, "", {255, 255, 255, 255}});
    shop.items.push_back({"AbilityBook", 1, 3, "", {255, 255, 255, 255}});
    const auto rec = kindAs<x::Monster>(f.recordOf(trader), "Trader");
    ASSERT_TRUE(rec.shop);
    ASSERT_EQ(rec.shop->items.size(), 4u);
    EXPECT_EQ(rec.shop->items[0].param, "");
    EXPECT_EQ(rec.shop->items[1].param, "Ghoul");
    EXPECT_EQ(rec.shop->items[2].param, "SPELL_INVALID");
    EXPECT_EQ(rec.shop->items[2].count, 2);
    EXPECT_EQ(rec.shop->items[3].param, "ABILITY_HARPOON");
    trader.shopData = nullptr;
    const auto plain = kindAs<x::Monster>(f.recordOf(trader), "Trader");
    ASSERT_TRUE(plain.shop);
    EXPECT_EQ(plain.shop->shopBuy, 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(plain.shop->shopSell), 0x3EAAAA3Bu);
}

TEST(ObjectRecords, ACreatureWithoutAiStateOrRecordIsLeftOutOfTheSaveAlone) {
    Fixture f;
    ServerObject& npc = f.make("Villager");
    npc.monsterData = nullptr;
    f.make("Chest");
    try {
        f.recordOf(npc);
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "object save: an NPCXfer thing without its AI state");
    }
    const ObjectSections s = f.save();
    ASSERT_EQ(s.data.records.size(), 1u);
    EXPECT_EQ(tocName(s, s.data.records[0].typeId), "Chest");
    ASSERT_EQ(s.leftOut.size(), 1u);
    EXPECT_NE(s.leftOut[0].find("without its AI state"), std::string::npos);
    // Inside a chest: the chest counts only what was written.
    ServerObject& chest = f.make("Chest");
    ServerObject& ghoul = f.make("Ghoul");
    ghoul.monsterData = nullptr;
    f.carry(chest, ghoul);
    f.carry(chest, f.make("Potion"));
    const ObjectSections t = f.save();
    bool found = false;
    for (const auto& [name, count] : entries(t))
        if (name == "Chest" && count == 1)
            found = true;
    EXPECT_TRUE(found);
}

TEST(ObjectRecords, GeneratorsNestTheirPrototypesOnlyInAWholeSave) {
    Fixture f;
    ServerObject& gen = f.make("Generator");
    GeneratorData& d = gen.generatorData.make();
    auto ghoul = std::make_shared<ServerObject>(*f.world.createObject(things(), "Ghoul", 0, 0));
    auto ring = std::make_shared<ServerObject>(*f.world.createObject(things(), "Ring", 0, 0));
    f.world.objects.at(ghoul->id).flags |= object_flag::DESTROYED;
    f.world.objects.at(ring->id).flags |= object_flag::DESTROYED;
    d.templates[0].push_back({ghoul, {ring, nullptr}});
    d.templates[1].push_back({nullptr, {}});
    d.handlers[3] = {2, 0, handlerAtom("Spawned")};
    d.aliveCount = 3;
    d.mostAlive = 4;
    d.lastSpawnFrame = 99;
    f.seams.functions.insert("Spawned");
    const ObjectSections s = f.save();
    ASSERT_EQ(s.data.records.size(), 1u);
    const auto rec = kindAs<x::MonsterGenerator>(qor::map::ObjectXfer(s.data.records[0].data), "Generator");
    ASSERT_EQ(rec.groups.size(), 3u);
    ASSERT_EQ(rec.groups[0].size(), 1u);
    EXPECT_TRUE(rec.groups[1].empty());
    EXPECT_EQ(rec.groups[0][0].typeName, "Ghoul");
    EXPECT_EQ(tocName(s, rec.groups[0][0].record.typeId), "Ghoul");
    const qor::map::ObjectXfer proto(rec.groups[0][0].record.data);
    ASSERT_TRUE(proto.header.details);
    EXPECT_EQ(proto.header.details->inventoryCount, 1);
    ASSERT_EQ(rec.groups[0][0].inventory.size(), 1u);
    EXPECT_EQ(tocName(s, rec.groups[0][0].inventory[0].typeId), "Ring");
    EXPECT_EQ(rec.onSpawn.name, "Spawned");
    EXPECT_EQ(rec.alive, 3);
    EXPECT_EQ(rec.most, 4);
    EXPECT_EQ(rec.lastSpawn, 99u);
    // One record alone builds no table of contents: no templates.
    const auto alone = kindAs<x::MonsterGenerator>(f.recordOf(gen), "Generator");
    for (const auto& g : alone.groups)
        EXPECT_TRUE(g.empty());
    gen.generatorData = nullptr;
    const auto bare = kindAs<x::MonsterGenerator>(f.recordOf(gen), "Generator");
    EXPECT_EQ(bare.mode, 2u);
    EXPECT_EQ(bare.rates, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(bare.limits, (std::vector<std::uint8_t>{0, 0, 0}));
}

// A creature record with buffs, placed by a map and restored.
struct BuffCase {
    std::string type;
    std::uint16_t version;
    x::Buffs buffs;
    std::uint8_t poison;
};

ServerObject& loadCreature(Fixture& f, const BuffCase& c) {
    MapBuilder b;
    auto& o = b.addObject(c.type, 10, 200, 200);
    o.version = c.version;
    const qor::things::ThingType* type = things().find(c.type);
    if (c.type == "Villager") {
        x::Npc n;
        n.buffs = c.buffs;
        n.poison = c.poison;
        n.healthMax = 50;
        n.health = 50;
        o.data = MapBuilder::kindData(n, c.version, type->classBits(), type->subclassBits(), o);
    } else {
        x::Monster m;
        m.buffs = c.buffs;
        m.poison = c.poison;
        o.data = MapBuilder::kindData(m, c.version, type->classBits(), type->subclassBits(), o);
    }
    f.world.readMapSections(b.build(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 200, {});
    ServerObject* creature = f.world.objectById(10);
    EXPECT_NE(creature, nullptr);
    return *creature;
}

TEST(ObjectRecords, BuffsComeBackAfterALoad) {
    x::Buffs buffs;
    buffs.entries = {{"ENCHANT_HASTED", 3, 250, 0}, {"ENCHANT_SHIELD", 2, 90, 40}};
    {
        Fixture f;
        ServerObject& c = loadCreature(f, {"Ghoul", 64, buffs, 6});
        restoreCreatureBuffs(f.world, things());
        ASSERT_EQ(f.seams.casts.size(), 2u);
        EXPECT_EQ(f.seams.casts[0].spell, enchantmentSpell(enchant::HASTED));
        EXPECT_EQ(f.seams.casts[0].caster, c.id);
        EXPECT_EQ(f.seams.casts[0].target, c.id);
        EXPECT_EQ(f.seams.casts[0].power, 3);
        EXPECT_TRUE(c.enchantments & (1u << enchant::HASTED));
        EXPECT_EQ(c.enchantFrames[enchant::HASTED], 250);
        EXPECT_TRUE(c.enchantments & (1u << enchant::SHIELD));
        EXPECT_EQ(f.seams.shields[c.id], 40u);
        EXPECT_EQ(c.poison, 6);
    }
    {
        // Buffs version 1: the shield keeps what the cast gave it.
        Fixture f;
        x::Buffs v1 = buffs;
        v1.version = 1;
        ServerObject& c = loadCreature(f, {"Ghoul", 64, v1, 0});
        restoreCreatureBuffs(f.world, things());
        EXPECT_EQ(f.seams.shields[c.id], 500u);
    }
    {
        // A Monster record of version 61 carries no buffs to restore.
        Fixture f;
        loadCreature(f, {"Ghoul", 61, {}, 0});
        restoreCreatureBuffs(f.world, things());
        EXPECT_TRUE(f.seams.casts.empty());
    }
    {
        // An Npc record of version 61 has buffs but no poison.
        Fixture f;
        ServerObject& c = loadCreature(f, {"Villager", 61, buffs, 9});
        restoreCreatureBuffs(f.world, things());
        EXPECT_EQ(f.seams.casts.size(), 2u);
        EXPECT_EQ(c.poison, 0);
    }
}

TEST(ObjectRecords, ARecordNamingAnUnknownBuffIsPassedOver) {
    Fixture f;
    x::Buffs buffs;
    buffs.entries = {{"ENCHANT_HASTED", 1, 30, 0}, {"ENCHANT_HASTED", 1, 40, 0}};
    ServerObject& c = loadCreature(f, {"Ghoul", 64, buffs, 5});
    // Written by hand: the format's writer refuses unknown names.
    qor::map::ObjectXfer record = *c.mapLinks;
    const std::string good = "ENCHANT_HASTED";
    auto at = std::search(record.data.begin(), record.data.end(), good.begin(), good.end());
    at = std::search(at + 1, record.data.end(), good.begin(), good.end());
    ASSERT_NE(at, record.data.end());
    at[8] = 'X'; // the second entry's name is no enchantment now
    c.mapLinks = std::make_shared<const qor::map::ObjectXfer>(record);
    // The format's reader refuses the whole record, so nothing of it is
    // applied, not even the entries before the unknown one or the poison.
    restoreCreatureBuffs(f.world, things());
    EXPECT_TRUE(f.seams.casts.empty());
    EXPECT_EQ(c.poison, 0);
    // An object whose record is older than version 60 is passed over too.
    Fixture g;
    ServerObject& old = loadCreature(g, {"Ghoul", 64, buffs, 5});
    qor::map::ObjectXfer older = *old.mapLinks;
    older.version = 59;
    old.mapLinks = std::make_shared<const qor::map::ObjectXfer>(older);
    restoreCreatureBuffs(g.world, things());
    EXPECT_TRUE(g.seams.casts.empty());
}

// A map of a chest with items, a creature, a door and scenery: loaded,
// saved, written with the map writer and loaded again gives equal objects.
TEST(ObjectRecords, ASavedWorldLoadsBackAsTheSameObjects) {
    MapBuilder b;
    auto& chest = b.addObject("Chest", 5, 300, 300);
    b.addCarried(chest, "Potion", 6);
    auto& bag = b.addCarried(chest, "Bag", 7);
    b.addCarried(bag, "Ring", 8);
    auto& ghoul = b.addObject("Ghoul", 10, 400, 410);
    ghoul.version = 64;
    {
        const qor::things::ThingType* type = things().find("Ghoul");
        x::Monster m;
        m.direction = {1, 0};
        m.action = "ACTION_GUARD";
        m.health = 30;
        ghoul.data = MapBuilder::kindData(m, 64, type->classBits(), type->subclassBits(), ghoul);
    }
    auto& door = b.addObject("Door", 3, 100, 100);
    door.data = MapBuilder::kindData(x::Door{8, 2, 8}, 60, 0x80, 0, door);
    auto& sign = b.addObject("Sign", 11, 120, 130);
    sign.version = 60;
    sign.data = MapBuilder::kindData(x::Readable{std::string("map:Sign\0", 9)}, 60, 0x40000, 0, sign);
    b.addObject("Tree", 9, 50, 50);
    const qor::map::MapFile first = b.build();

    Fixture a;
    a.world.readMapSections(first, things(), 0x1800, nullptr, nullptr, nullptr, 0, 200, {});
    // The creature is hasted and shielded when the game is saved.
    ServerObject& hasted = *a.world.objectById(10);
    hasted.enchantments |= (1u << enchant::HASTED) | (1u << enchant::SHIELD);
    hasted.enchantFrames[enchant::HASTED] = 250;
    hasted.enchantPower[enchant::HASTED] = 3;
    hasted.enchantFrames[enchant::SHIELD] = 90;
    a.seams.shields[10] = 40;
    // A generator made during play, its prototype carrying a ring.
    ServerObject& generator = a.make("Generator", 700, 700);
    generator.linkId = 20;
    generator.flags |= object_flag::ACTIVE; // as the load leaves what it places
    GeneratorTemplate tpl;
    tpl.creature = std::shared_ptr<const ServerObject>(makeDetachedObject(a.world, things(), "Ghoul"));
    tpl.carried.push_back(std::shared_ptr<const ServerObject>(makeDetachedObject(a.world, things(), "Ring")));
    GeneratorData& counts = generator.generatorData.make();
    counts.templates[1].push_back(std::move(tpl));
    // Two of its creatures live: after the load it still waits for a place.
    counts.aliveCount = 2;
    counts.mostAlive = 2;
    counts.lastSpawnFrame = 150;
    // A plate held down when the game is saved is shown down after the load.
    ServerObject& plate = a.make("Plate", 300, 300);
    plate.linkId = 21;
    plate.flags |= object_flag::ACTIVE;
    plate.triggerData.make().state = 1;
    plate.animState = 1;
    const ObjectSections s = a.save();
    EXPECT_TRUE(s.leftOut.empty());
    qor::map::MapFile saved = first;
    saved.section("ObjectTOC")->data = qor::map::writeObjectToc(s.toc);
    saved.section("ObjectData")->data = qor::map::writeObjectData(s.data);
    const std::vector<std::uint8_t> bytes = qor::map::encodeMap(saved, things());
    const qor::map::MapFile again(bytes.data(), bytes.size());
    Fixture c;
    c.world.readMapSections(again, things(), 0x1800, nullptr, nullptr, nullptr, 0, 200, {});

    auto carriedTypes = [](const World& w, const ServerObject& o, auto&& self) -> std::string {
        std::vector<std::string> parts;
        for (std::uint32_t id : o.inventory) {
            const ServerObject& item = w.objects.at(id);
            parts.push_back(std::string(atomName(item.typeAtom)) + "[" + self(w, item, self) + "]");
        }
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (const auto& p : parts)
            out += p + ";";
        return out;
    };
    ASSERT_EQ(a.world.objects.size(), c.world.objects.size());
    for (const auto& [id, o] : a.world.objects) {
        if (o.holderId != 0)
            continue;
        const ServerObject* back = c.world.objectById(o.linkId);
        ASSERT_NE(back, nullptr) << atomName(o.typeAtom);
        EXPECT_EQ(back->typeId, o.typeId);
        EXPECT_FLOAT_EQ(back->x, o.x);
        EXPECT_FLOAT_EQ(back->y, o.y);
        EXPECT_EQ(back->flags, o.flags) << atomName(o.typeAtom);
        EXPECT_EQ(carriedTypes(c.world, *back, carriedTypes), carriedTypes(a.world, o, carriedTypes));
    }
    EXPECT_EQ(carriedTypes(c.world, *c.world.objectById(5), carriedTypes), "Bag[Ring[];];Potion[];");
    EXPECT_EQ(c.world.objectById(3)->doorLock, 2);
    EXPECT_EQ(atomName(c.world.objectById(11)->readableText), std::string_view("map:Sign\0", 9));
    EXPECT_EQ(c.world.objectById(10)->health, 30);
    ASSERT_EQ(c.world.staticObjects.size(), 1u);
    EXPECT_EQ(c.world.staticObjects[0].typeName, "Tree");

    const ServerObject* generatorBack = nullptr;
    for (const auto& [id, o] : c.world.objects)
        if (o.classes & object_class::MONSTERGENERATOR)
            generatorBack = &o;
    ASSERT_NE(generatorBack, nullptr);
    ASSERT_TRUE(generatorBack->generatorData);
    const auto& templates = generatorBack->generatorData->templates;
    EXPECT_TRUE(templates[0].empty());
    ASSERT_EQ(templates[1].size(), 1u);
    EXPECT_EQ(atomName(templates[1][0].creature->typeAtom), "Ghoul");
    ASSERT_EQ(templates[1][0].carried.size(), 1u);
    EXPECT_EQ(atomName(templates[1][0].carried[0]->typeAtom), "Ring");
    EXPECT_EQ(generatorBack->generatorData->aliveCount, 2);
    EXPECT_EQ(generatorBack->generatorData->mostAlive, 2);
    EXPECT_EQ(generatorBack->generatorData->lastSpawnFrame, 150u);
    const ServerObject* plateBack = c.world.objectById(21);
    ASSERT_NE(plateBack, nullptr);
    ASSERT_TRUE(plateBack->triggerData);
    EXPECT_EQ(plateBack->triggerData->state, 1);
    EXPECT_EQ(plateBack->animState, 1u);

    // The load leaves the buffs to the restore, which gives them back.
    ServerObject& back = *c.world.objectById(10);
    EXPECT_EQ(back.enchantments, 0u);
    restoreCreatureBuffs(c.world, things());
    EXPECT_TRUE(back.enchantments & (1u << enchant::HASTED));
    EXPECT_EQ(back.enchantFrames[enchant::HASTED], 250);
    EXPECT_EQ(back.enchantPower[enchant::HASTED], 3);
    EXPECT_TRUE(back.enchantments & (1u << enchant::SHIELD));
    EXPECT_EQ(back.enchantFrames[enchant::SHIELD], 90);
    EXPECT_EQ(c.seams.shields[10], 40u);
}

} // namespace
} // namespace qor::server
