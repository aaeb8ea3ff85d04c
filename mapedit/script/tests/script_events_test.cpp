// The events each record kind offers, the map's bindings in their order, the
// names of the functions they call and the texts that place them.
#include "mapedit/script/script_events.h"
#include "handler_names.h"
#include "script_doc_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using namespace scripttest;

std::vector<std::string> eventNames(const DocObject& o) {
    std::vector<std::string> names;
    for (const ScriptEvent& e : scriptEvents(o))
        names.push_back(e.name);
    return names;
}

const std::vector<std::string> kCreatureEvents = {"Enemy sighted",   "Death",     "Looking for enemy", "Change focus",
                                                  "Is hit",          "Retreat",   "Collision",         "Hear enemy",
                                                  "End of waypoint", "Lost enemy"};

TEST(ScriptEvents, EachKindOffersItsEventsInOrder) {
    DocObject pickupDoor = object("WoodenDoor", 1, map::xfer::Door{});
    pickupDoor.header.version = 63;
    pickupDoor.header.detailsFlag = 1;
    pickupDoor.header.details.emplace();
    pickupDoor.header.details->onPickup = calls("Taken");
    DocObject detailsWithoutPickup = pickupDoor;
    detailsWithoutPickup.header.details->onPickup.reset();
    DocObject pickupTrigger = object("Trigger", 1, trigger("P"), 31);
    pickupTrigger.header.details = pickupDoor.header.details;

    const struct {
        const char* what;
        DocObject object;
        std::vector<std::string> events;
    } cases[] = {
        {"trigger of version 30", object("Trigger", 1, trigger("P"), 30), {"Pressed", "Released"}},
        {"trigger of version 31", object("Trigger", 1, trigger("P"), 31), {"Pressed", "Released", "Collided"}},
        {"hole", object("Pit", 1, hole("")), {"Stepped on"}},
        {"monster", object("Ogre", 1, map::xfer::Monster{}, 64), kCreatureEvents},
        {"npc", object("Keeper", 1, map::xfer::Npc{}, 62), kCreatureEvents},
        {"generator",
         object("OgreGenerator", 1, map::xfer::MonsterGenerator{}, 63),
         {"Hurt", "Die", "Collide", "Spawn"}},
        {"door without details", object("WoodenDoor", 1, map::xfer::Door{}), {}},
        {"door whose details have no pickup handler", detailsWithoutPickup, {}},
        {"door with a pickup handler", pickupDoor, {"Pickup"}},
        {"pickup first", pickupTrigger, {"Pickup", "Pressed", "Released", "Collided"}},
        {"plain record", object("Crate", 1, map::xfer::Default{}), {}},
        {"teleporter", object("Teleporter", 1, map::xfer::Transporter{}), {}},
        {"raw record", object("Old", 1, map::xfer::RawBytes{{1, 2, 3}}, 40), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventNames(c.object), c.events) << c.what;
}

TEST(ScriptEvents, HandlersPointIntoTheRecord) {
    const DocObject t = object("Trigger", 1, trigger("Down", "Up", "Hit"), 61);
    const auto& record = std::get<map::xfer::Trigger>(t.xfer);
    const std::vector<ScriptEvent> events = scriptEvents(t);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].handler, &record.onPressed);
    EXPECT_EQ(events[1].handler, &record.onReleased);
    EXPECT_EQ(events[2].handler, &record.onCollided);
    EXPECT_EQ(events[2].handler->name, "Hit");
}

// What a throwing conversion leaves behind: a record holding no kind.
struct Refused {
    operator map::xfer::RawBytes() const { throw std::runtime_error("refused"); }
};

TEST(ScriptEvents, ARecordHoldingNoKindHasNone) {
    DocObject o = object("Ogre", 5, map::xfer::Monster{}, 64);
    o.header.version = 63;
    o.header.detailsFlag = 1;
    o.header.details.emplace();
    o.header.details->onPickup = calls("Taken");
    EXPECT_THROW(o.xfer.emplace<map::xfer::RawBytes>(Refused{}), std::runtime_error);
    ASSERT_TRUE(o.xfer.valueless_by_exception());
    EXPECT_EQ(eventNames(o), (std::vector<std::string>{"Pickup"}));

    MapDocument doc;
    doc.objects[5] = o;
    EXPECT_EQ(handlerRefs(doc), (std::vector<HandlerRef>{{0, 5, 0, "Pickup", "Taken"}}));
}

MapDocument boundMap() {
    MapDocument doc;
    doc.objects[9] = object("Pit", 10, hole("OnPit"));
    doc.objects[2] = object("Trigger", 3, trigger("Press", "", "Ignored"), 30);
    doc.objects[4] = object("Crate", 4, map::xfer::Default{});
    doc.polygons.polygons = {polygon("", "Enter1"), polygon("Arena", "", "Press")};
    return doc;
}

TEST(HandlerRefs, ObjectsByIdThenPolygonsEmptyHandlersIncluded) {
    EXPECT_EQ(handlerRefs(boundMap()), (std::vector<HandlerRef>{
                                           {0, 2, 0, "Pressed", "Press"},
                                           {0, 2, 0, "Released", ""},
                                           {0, 9, 0, "Stepped on", "OnPit"},
                                           {1, 0, 0, "Enter", "Enter1"},
                                           {1, 0, 0, "Leave", ""},
                                           {1, 0, 1, "Enter", ""},
                                           {1, 0, 1, "Leave", "Press"},
                                       }));
    // A version 30 trigger's stored collide handler names nothing the map calls.
    EXPECT_EQ(handlerFunctions(boundMap()), (std::vector<std::string>{"Enter1", "OnPit", "Press"}));
    EXPECT_TRUE(handlerFunctions(MapDocument{}).empty());
}

TEST(HandlerRefs, FunctionsAreInByteOrder) {
    MapDocument doc;
    doc.objects[1] = object("Pit", 1, hole("b"));
    doc.objects[2] = object("Pit", 2, hole("B"));
    doc.objects[3] = object("Pit", 3, hole("\xE9t\xE9"));
    doc.objects[4] = object("Pit", 4, hole("a"));
    EXPECT_EQ(handlerFunctions(doc), (std::vector<std::string>{"B", "a", "b", "\xE9t\xE9"}));
}

TEST(HandlerPlace, NamesTheObjectOrThePolygon) {
    MapDocument doc = boundMap();
    doc.objects[7] = object("Grunt", 12, map::xfer::Monster{}, 64);
    doc.polygons.polygons.push_back(polygon("Arena", "Start"));
    doc.polygons.polygons.push_back(polygon("Caf\xE9", "Start"));
    const struct {
        HandlerRef ref;
        const char* place;
    } cases[] = {
        {{0, 7, 0, "Death", "X"}, "Grunt (extent 12): Death"},
        {{0, 9, 0, "Stepped on", "OnPit"}, "Pit (extent 10): Stepped on"},
        {{0, 99, 0, "Death", "X"}, "object: Death"},
        {{1, 0, 2, "Enter", "Start"}, "polygon 3 (Arena): Enter"},
        {{1, 0, 0, "Leave", ""}, "polygon 1: Leave"},
        {{1, 0, 3, "Enter", "Start"}, "polygon 4 (Caf\xC3\xA9): Enter"}, // the map's bytes shown as UTF-8
        {{1, 0, 40, "Enter", "Start"}, "polygon 41: Enter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handlerPlace(c.ref, doc), c.place);
}

} // namespace
} // namespace qor::mapedit
