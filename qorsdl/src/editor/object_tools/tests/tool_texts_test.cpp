// The readers of content.txt and of the steps' arguments, and the Object
// List's rows, filter and order: pure functions over hand-made input.

#include "qorsdl/src/editor/object_tools/tool_texts.h"
#include "qorsdl/src/editor/object_tools/object_list.h"
#include "qorsdl/src/editor/object_tools/tests/tools_fixture.h"

namespace qorsdl::objects::testing {
namespace {

const qor::mapedit::TypePalette& palette() {
    static const qor::mapedit::TypePalette p(tables().things);
    return p;
}

TEST(ContentText, LinesAreReadByTheirKeys) {
    struct Case {
        const char* text;
        std::set<std::string> favourites;
        std::size_t recents;
        float cell;
    };
    for (const Case& c : {
             Case{"favourite=Ogre\nfavourite=NoSuchType\n", {"Ogre"}, 0, 72},
             Case{"cell=12\n", {}, 0, 40},
             Case{"cell=500\n", {}, 0, 160},
             Case{"cell=96\r\n", {}, 0, 96},
             Case{"cell=nan\n", {}, 0, 40},
             Case{"cell=inf\n", {}, 0, 40},
             Case{"cell=abc\n", {}, 0, 40},
             Case{"Favourite=Ogre\nfavourite\nrecent\n\nrecent=\n", {}, 0, 72},
             Case{"recent=Ogre\nrecent=Ogre\r\n", {}, 2, 72},
         }) {
        ContentState s;
        readContentText(c.text, palette(), s);
        EXPECT_EQ(s.favourites, c.favourites) << c.text;
        EXPECT_EQ(s.recent.size(), c.recents) << c.text;
        EXPECT_EQ(s.cellSize, c.cell) << c.text;
    }
}

TEST(ContentText, OnlyThirtyRecentsAreKept) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += i % 2 ? "recent=Ogre\n" : "recent=WoodenDoor\n";
    ContentState s;
    readContentText(text, palette(), s);
    EXPECT_EQ(s.recent.size(), 30u);
}

TEST(ContentText, ASaveIsSixLinesAndReadsBackAlike) {
    ContentState s;
    s.favourites = {"TreeConifer", "Ogre", "WoodenDoor"};
    s.recent = {"TreeAspen", "Ogre"};
    const std::string text = contentText(s);
    EXPECT_EQ(text,
              "favourite=Ogre\nfavourite=TreeConifer\nfavourite=WoodenDoor\n"
              "recent=TreeAspen\nrecent=Ogre\ncell=72\n");
    ContentState back;
    readContentText(text, palette(), back);
    EXPECT_EQ(back, s);
    s.cellSize = 40.5f;
    EXPECT_TRUE(contentText(s).ends_with("cell=40.5\n"));
    // A size no short decimal holds is written whole, so it reads back alike.
    s.cellSize = readCellSize("93.77777777777777777");
    readContentText(contentText(s), palette(), back);
    EXPECT_EQ(back.cellSize, s.cellSize);
}

TEST(StepArguments, ScatterTypesPrefabPlaceAndCategoryRules) {
    using E = qor::mapedit::ScatterEntry;
    EXPECT_EQ(parseScatterTypes("Tree=2,Rock"), (std::vector<E>{{"Tree", 2}, {"Rock", 1}}));
    EXPECT_TRUE(parseScatterTypes("").empty());
    EXPECT_EQ(parseScatterTypes(",TreeAspen"), (std::vector<E>{{"", 1}, {"TreeAspen", 1}}));
    EXPECT_EQ(parseScatterTypes("A=x,B=nan,C=1=2"), (std::vector<E>{{"A", 0}, {"B", 0}, {"C", 1}}));
    // A weight past float's range stays a finite number.
    EXPECT_EQ(parseScatterTypes("Rock=1e40")[0].weight, 1e9f);

    const PrefabPlaceArguments full = parsePrefabPlace("pair,2000,2000");
    EXPECT_EQ(full.name, "pair");
    ASSERT_TRUE(full.point);
    EXPECT_EQ(*full.point, (std::array<float, 2>{2000, 2000}));
    for (const char* few : {"pair", "pair,2000", "pair,nan,2", "pair,x"}) {
        const PrefabPlaceArguments p = parsePrefabPlace(few);
        EXPECT_EQ(p.name, "pair") << few;
        EXPECT_FALSE(p.point) << few;
    }

    EXPECT_FALSE(parseCategoryRule("Trees,NAME_BEGIN"));
    const auto rule = parseCategoryRule("Trees,NAME_BEGIN,Tree,Aspen");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->category, "Trees");
    EXPECT_EQ(rule->kind, "NAME_BEGIN");
    EXPECT_EQ(rule->value, "Tree,Aspen");

    EXPECT_EQ(cutToBuffer(std::string(200, 'a'), 128).size(), 127u);
    // A cut never splits a character.
    EXPECT_EQ(cutToBuffer("ab\xC3\xA9", 4), "ab");
}

ObjectListRow row(std::uint32_t id, std::uint32_t extent, const char* type, float x, float y, const char* key) {
    ObjectListRow r;
    r.id = id;
    r.extent = extent;
    r.type = type;
    r.x = x;
    r.y = y;
    r.key = key;
    return r;
}

TEST(ObjectListRows, CarriedObjectsCountOnTheirOwnersRow) {
    qor::mapedit::MapDocument doc;
    auto put = [&doc](std::uint32_t id, const char* type, std::uint32_t extent, std::uint32_t carrier) {
        qor::mapedit::DocObject o;
        o.typeName = type;
        o.header.extent = extent;
        o.carrier = carrier;
        doc.objects[id] = o;
    };
    put(1, "Ogre", 12, 0);
    put(2, "StaffLong", 13, 1);
    put(3, "StaffLong", 14, 1);
    put(4, "Nope", 125, 0);
    const std::vector<ObjectListRow> rows = objectListRows(doc, &palette());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].carried, 2u);
    EXPECT_EQ(rows[0].folder, palette().find("Ogre")->folder);
    EXPECT_TRUE(rows[1].gameName.empty());
    EXPECT_TRUE(rows[1].folder.empty());
    EXPECT_EQ(rows[1].key, "nope    #125");
    put(1, "Ogre", 12, 4);
    EXPECT_EQ(objectListRows(doc, &palette()).size(), 1u);
}

TEST(ObjectListRows, SearchWordsAndTheViewFilter) {
    const std::vector<ObjectListRow> rows = {
        row(1, 12, "Ogre", 100, 100, "ogre ogre  monsters #12"),
        row(2, 125, "Barrel", 200, 100, "barrel   objects #125"),
        row(3, 7, "Tree12", 300, 100, "tree12   trees #7"),
        row(4, 3, "Ogre", 400, 100, "ogre ogre guard monsters #3"),
    };
    auto ids = [](const std::vector<const ObjectListRow*>& listed) {
        std::vector<std::uint32_t> out;
        for (const auto* r : listed)
            out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(ids(listedRows(rows, "#12", std::nullopt)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ids(listedRows(rows, "12", std::nullopt)), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(listedRows(rows, "GUARD  ogre", std::nullopt)), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(ids(listedRows(rows, "", std::nullopt)).size(), 4u);
    // The edges of the view are in it.
    EXPECT_EQ(ids(listedRows(rows, "", ViewRect{200, 100, 100, 0})), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(listedRows({}, "", std::nullopt).empty());
}

TEST(ObjectListRows, EqualValuesKeepDocumentOrderBothWays) {
    const std::vector<ObjectListRow> rows = {
        row(1, 5, "Ogre", 1, 1, ""),
        row(2, 9, "Barrel", 1, 1, ""),
        row(3, 1, "Ogre", 2, 1, ""),
    };
    auto order = [&rows](std::uint32_t column, bool up) {
        std::vector<const ObjectListRow*> listed = listedRows(rows, "", std::nullopt);
        sortRows(listed, column, up);
        std::vector<std::uint32_t> out;
        for (const auto* r : listed)
            out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(order(0, true), (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_EQ(order(99, false), (std::vector<std::uint32_t>{2, 1, 3}));
    EXPECT_EQ(order(1, true), (std::vector<std::uint32_t>{2, 1, 3}));
    EXPECT_EQ(order(1, false), (std::vector<std::uint32_t>{1, 3, 2}));
    EXPECT_EQ(order(4, false), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(order(3, false), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST(ObjectListRows, ClicksShiftCtrlAndTheAnchor) {
    const std::vector<ObjectListRow> rows = {row(10, 1, "A", 0, 0, ""), row(20, 2, "B", 0, 0, ""),
                                             row(30, 3, "C", 0, 0, ""), row(40, 4, "D", 0, 0, "")};
    const std::vector<const ObjectListRow*> listed = listedRows(rows, "", std::nullopt);
    using Ids = std::set<std::uint32_t>;
    qor::mapedit::Selection start;
    start.objects = {40};
    start.waypoints = {7};
    start.walls = {qor::mapedit::Cell{1, 1}};
    struct Case {
        int anchor;
        int clicked;
        bool shift, ctrl;
        Ids objects;
        int anchorAfter;
        bool keepsOthers;
    };
    for (const Case& c : {
             // No earlier click: Shift acts as Ctrl with Ctrl held, as a plain click without.
             Case{-1, 1, true, true, {20, 40}, 1, true},
             Case{-1, 1, true, false, {20}, 1, false},
             // An anchor past the list's end (it shrank).
             Case{9, 2, true, false, {30}, 2, false},
             // A valid anchor adds the range and stays.
             Case{0, 2, true, false, {10, 20, 30, 40}, 0, true},
             Case{3, 1, true, true, {20, 30, 40}, 3, true},
             // Ctrl toggles.
             Case{-1, 3, false, true, {}, 3, true},
             // A plain click drops walls, waypoints and the rest.
             Case{0, 0, false, false, {10}, 0, false},
         }) {
        int anchor = c.anchor;
        const qor::mapedit::Selection next = rowClick(start, listed, c.clicked, c.shift, c.ctrl, anchor);
        EXPECT_EQ(next.objects, c.objects) << c.anchor << " " << c.clicked;
        EXPECT_EQ(anchor, c.anchorAfter) << c.anchor << " " << c.clicked;
        EXPECT_EQ(next.waypoints.size(), c.keepsOthers ? 1u : 0u) << c.anchor << " " << c.clicked;
        EXPECT_EQ(next.walls.size(), c.keepsOthers ? 1u : 0u) << c.anchor << " " << c.clicked;
    }
}

TEST(ObjectListRows, TheTooltipNamesWhatARowCarries) {
    ObjectListRow r = row(1, 12, "Ogre", 0, 0, "");
    r.folder = "Monsters";
    EXPECT_EQ(rowTooltip(r), "Ogre #12\nMonsters\nDouble click: go to it");
    r.gameName = "Ogre";
    r.carried = 3;
    EXPECT_EQ(rowTooltip(r), "Ogre #12\n\"Ogre\"\nMonsters\n3 items carried\nDouble click: go to it");
}

} // namespace
} // namespace qorsdl::objects::testing
