// Prefab files: names, file names and their clashes, the header lines the
// reader takes and refuses, the folder's listing, and placing a prefab.
#include "selection_fixture.h"

#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/prefab.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace fs = std::filesystem;

Prefab barrelPrefab(std::string name) {
    MapDocument doc = blankDoc();
    const std::uint32_t id = put(doc, "Barrel", 100, 100);
    return makePrefab(std::move(name), doc, Selection{.objects = {id}}, true, true, true, true);
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrefabFiles, NamesAndFileNames) {
    struct Case {
        std::string name;
        std::string file;
    } cases[] = {
        {"", "prefab.qxprefab"},
        {"Guard post", "Guard post.qxprefab"},
        {"a/b:c", "a_b_c.qxprefab"},
        {"caf\xc3\xa9-1_x", "caf__-1_x.qxprefab"},
        {std::string(100, 'w'), std::string(64, 'w') + ".qxprefab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefabFileName(c.name), c.file) << c.name;

    qor::testdata::TempFolder folder;
    const fs::path where = folder / "user" / "prefabs";
    const fs::path empty = savePrefab(where, barrelPrefab(""), fixtureThings());
    EXPECT_EQ(empty, where / "prefab.qxprefab");
    const std::string text = readAll(empty);
    EXPECT_TRUE(text.starts_with("QoR Core prefab 1\nname \nQoR Core map clip 1\n"));
    const fs::path slash = savePrefab(where, barrelPrefab("a/b"), fixtureThings());
    EXPECT_EQ(slash.filename(), "a_b.qxprefab");
    EXPECT_TRUE(readAll(slash).starts_with("QoR Core prefab 1\nname a/b\n"));
    savePrefab(where, barrelPrefab("two\nlines\r"), fixtureThings());

    const auto listed = listPrefabs(where, fixtureThings());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "");
    EXPECT_EQ(listed[1].name, "a/b");
    EXPECT_EQ(listed[2].name, "two lines ");
    EXPECT_EQ(listed[0].clip, barrelPrefab("").clip);
    EXPECT_TRUE(listPrefabs(folder / "missing", fixtureThings()).empty());
}

TEST(PrefabFiles, ClashingStemsKeepTheOtherPrefab) {
    qor::testdata::TempFolder folder;
    const fs::path a = savePrefab(folder.path(), barrelPrefab("a/b"), fixtureThings());
    const fs::path b = savePrefab(folder.path(), barrelPrefab("a:b"), fixtureThings());
    const fs::path again = savePrefab(folder.path(), barrelPrefab("a/b"), fixtureThings());
    EXPECT_EQ(a.filename(), "a_b.qxprefab");
    EXPECT_EQ(b.filename(), "a_b_2.qxprefab");
    EXPECT_EQ(again, a); // the same name replaces its own file
    const auto listed = listPrefabs(folder.path(), fixtureThings());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "a/b");
    EXPECT_EQ(listed[1].name, "a:b");
    // A file there that is no prefab is not overwritten either.
    folder.write("odd.qxprefab", std::string_view("notes"));
    EXPECT_EQ(savePrefab(folder.path(), barrelPrefab("odd"), fixtureThings()).filename(), "odd_2.qxprefab");
    EXPECT_EQ(readAll(folder / "odd.qxprefab"), "notes");
    const std::string longName(80, 'n');
    savePrefab(folder.path(), barrelPrefab(longName), fixtureThings());
    EXPECT_EQ(savePrefab(folder.path(), barrelPrefab(longName + "!"), fixtureThings()).filename(),
              std::string(62, 'n') + "_2.qxprefab");
}

TEST(PrefabFiles, SaveFailures) {
    qor::testdata::TempFolder folder;
    Prefab nothing;
    nothing.name = "x";
    try {
        savePrefab(folder.path(), nothing, fixtureThings());
        ADD_FAILURE() << "saved an empty prefab";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Select what the prefab holds first");
    }
    // A folder where the file would go is no prefab of that name: the next stem.
    fs::create_directories(folder / "x.qxprefab" / "inside");
    EXPECT_EQ(savePrefab(folder.path(), barrelPrefab("x"), fixtureThings()), folder / "x_2.qxprefab");
    folder.write("file", std::string_view("x"));
    try {
        savePrefab(folder / "file", barrelPrefab("y"), fixtureThings());
        ADD_FAILURE() << "saved into a file";
    } catch (const std::system_error&) {
    }
}

TEST(PrefabFiles, WhatTheReaderTakes) {
    const Prefab p = barrelPrefab("Hut");
    const std::string clip = clipboardText(p.clip, fixtureThings());
    const auto crlf = parsePrefab("QoR Core prefab 1\r\nname Hut\r\n" + clip, fixtureThings());
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->name, "Hut");
    EXPECT_EQ(parsePrefab(prefabText(p, fixtureThings()), fixtureThings()), p);
    for (const std::string& bad :
         std::vector<std::string>{"QoR Core prefab 1\nname Hut\n", "QoR Core prefab 1\nname Hut",
                                  "QoR Core prefab 2\nname Hut\n" + clip, "QoR Core prefab 1\nnam Hut\n" + clip,
                                  "QoR Core prefab 1\n\n" + clip, "QoR Core prefab 1\n", std::string()})
        EXPECT_FALSE(parsePrefab(bad, fixtureThings())) << bad;

    qor::testdata::TempFolder folder;
    folder.write("header.qxprefab", std::string_view("QoR Core prefab 1\nname Hut\n"));
    folder.write("Caps.QXPREFAB", prefabText(p, fixtureThings()));
    folder.write("two.qxprefab", "QoR Core prefab 2\nname Hut\n" + clip);
    folder.write("good.qxprefab", prefabText(p, fixtureThings()));
    fs::create_directories(folder / "dir.qxprefab");
    // Spaces in the Base64 are skipped; a file past 64 MiB is not read at all.
    const std::string padded = prefabText(p, fixtureThings()) + std::string(1000, ' ');
    folder.write("padded.qxprefab", padded);
    folder.write("huge.qxprefab", padded + std::string(maxPrefabFile, ' '));
    const auto listed = listPrefabs(folder.path(), fixtureThings());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], p);
    EXPECT_EQ(listed[1], p);
}

TEST(PlacePrefab, DoorsSnapWallsClampEmptyCentres) {
    MapDocument doc = blankDoc();
    DocObject door = record("WoodenDoor", 100, 100);
    door.xfer = qor::map::xfer::Door{};
    const std::uint32_t d = put(doc, door), b = put(doc, "Barrel", 140, 100);
    const Prefab withDoor = makePrefab("Gate", doc, Selection{.objects = {d, b}}, true, true, true, true);
    const Prefab without = makePrefab("Pair", doc, Selection{.objects = {b}}, true, true, true, true);
    const WorldPoint c = withDoor.clip.centre();
    EXPECT_EQ(c, (WorldPoint{120, 100}));
    Selection out;
    const Edit placed = placePrefab(doc, withDoor, &out, c.x + 30, c.y);
    EXPECT_EQ(placed.label, "Place prefab Gate");
    EXPECT_EQ(std::get<AddObjectsOp>(placed.ops.at(0)).objects.at(0).object.header.x, 123);
    EXPECT_EQ(out.objects.size(), 2u);
    const Edit free = placePrefab(doc, without, nullptr, 140 + 30, 100);
    EXPECT_EQ(std::get<AddObjectsOp>(free.ops.at(0)).objects.at(0).object.header.x, 170);

    wall(doc, 10, 10);
    const Prefab walls = makePrefab("Wall", doc, Selection{.walls = {Cell{10, 10}}}, true, true, true, true);
    const Edit edge = placePrefab(doc, walls, &out, 6000, 240);
    EXPECT_EQ(std::get<WallsOp>(edge.ops.at(0)).changes.at(0).cell.x, 254);

    Prefab empty;
    empty.name = "Nothing";
    empty.clip.anchorX = 4;
    empty.clip.anchorY = 6;
    EXPECT_EQ(empty.clip.centre(), (WorldPoint{103.5f, 149.5f}));
    const Edit none = placePrefab(doc, empty, &out, 500, 500);
    EXPECT_EQ(none.label, "Place prefab Nothing");
    EXPECT_TRUE(none.ops.empty());
    const Edit nowhere = placePrefab(doc, withDoor, &out, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_TRUE(nowhere.ops.empty());
    EXPECT_TRUE(out.empty());
    // A position that is not a number has no say in the centre.
    Prefab odd = withDoor;
    odd.clip.objects.push_back(odd.clip.objects.back());
    odd.clip.objects.back().object.header.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(odd.clip.centre(), c);
    EXPECT_TRUE(placePrefab(doc, withDoor, &out, 3e38f, 0).ops.empty());
}

} // namespace
