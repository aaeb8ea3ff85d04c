// Saving a document as its map, compressed twin and sidecar.

#include "check_fixture.h"

#include "mapedit/check/save_map.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "qor/compress/compressed_map_codec.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "script/compile.h"
#include "script/object_file.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::checktest;
namespace fs = std::filesystem;

const qor::StockKeys& keys() {
    static const qor::StockKeys k(qor::testdata::testKeyTable());
    return k;
}

// Every file under the folder, relative, sorted.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    ADD_FAILURE() << "saved";
    return {};
}

std::vector<std::uint8_t> objectVariableScript() {
    qor::script::CompileOptions options;
    options.allowObjectVariables = true;
    const auto compiled = qor::script::compile("int object.a;", options);
    EXPECT_TRUE(compiled.program);
    return qor::script::writeProgram(*compiled.program);
}

MapDocument arena() {
    MapDocument doc = cleanDocument();
    doc.walls[{2, 2}] = {2, 2, 0, 0};
    qor::map::FloorTile plain;
    doc.setTile(2, 2, plain);
    doc.setTile(3, 1, plain);
    return doc;
}

class SaveMap : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-save-map"};
    const fs::path maps = folder / "maps";

    SavedFiles save(const MapDocument& doc, std::string_view name, const std::optional<Sidecar>& sidecar) {
        return saveMap(doc, things(), maps, name, sidecar, keys());
    }
};

TEST_F(SaveMap, WritesTheMapItsTwinAndTheSidecar) {
    MapDocument doc = arena();
    doc.scriptObject.bytes = objectVariableScript();
    Sidecar sidecar;
    sidecar.origin = "Estate";
    sidecar.revision = 42;
    const SavedFiles saved = save(doc, "arena1", sidecar);
    EXPECT_EQ(saved.map, maps / "arena1" / "arena1.map");
    EXPECT_EQ(saved.qxz, maps / "arena1" / "arena1.qxz");
    EXPECT_EQ(saved.qxe, maps / "arena1" / "arena1.qxe");
    EXPECT_EQ(tree(maps),
              (std::vector<std::string>{"arena1", "arena1/arena1.map", "arena1/arena1.qxe", "arena1/arena1.qxz"}));

    EXPECT_EQ(mapBytes(loadDocument(saved.map, things(), keys()), things()), mapBytes(doc, things()));
    const std::vector<std::uint8_t> mapFile = qor::readFile(saved.map);
    const std::vector<std::uint8_t> qxz = qor::readFile(saved.qxz);
    ASSERT_GE(qxz.size(), 4u);
    EXPECT_EQ(qor::qxzDecompress(qxz.data() + 4, qxz.size() - 4, mapFile.size()), mapFile);

    const std::vector<std::uint8_t> qxe = qor::readFile(saved.qxe);
    Sidecar written = readSidecar(std::string(qxe.begin(), qxe.end()));
    EXPECT_EQ(written.revision, 42u);
    EXPECT_EQ(written.origin, "Estate");
    EXPECT_EQ(written.text("needsQorCore"),
              "the script uses object variables, a QoR Core-only feature: the original game crashes when it runs, so "
              "the map needs a QoR Core server");
    EXPECT_FALSE(sidecar.text("needsQorCore")); // the caller's stays as it was

    // Once the script no longer uses them, the field goes.
    doc.scriptObject.bytes.clear();
    save(doc, "arena1", written);
    const std::vector<std::uint8_t> again = qor::readFile(saved.qxe);
    EXPECT_FALSE(readSidecar(std::string(again.begin(), again.end())).extra.contains("needsQorCore"));

    // Without a sidecar the one there stays.
    const SavedFiles plain = save(doc, "arena1", std::nullopt);
    EXPECT_TRUE(plain.qxe.empty());
    EXPECT_EQ(qor::readFile(saved.qxe), again);
}

TEST_F(SaveMap, RefusalsLeaveTheFolderAsItWas) {
    save(arena(), "arena1", Sidecar{});
    const std::vector<std::string> before = tree(maps);

    EXPECT_EQ(refusal([&] { save(arena(), "arena1234", Sidecar{}); }),
              "map editor: map names are at most 8 characters, as the game's: its map lists cut a longer name short "
              "and don't find the map");
    EXPECT_EQ(refusal([&] { save(arena(), "Estate", Sidecar{}); }),
              "map editor: Estate is a map that ships with the game: save your edits under a new name");

    // One error and two warnings: one line.
    MapDocument bad = arena();
    bad.walls[{3, 4}] = {3, 4, 0, 9};
    bad.walls[{5, 4}] = {5, 4, 0, 0};
    EXPECT_EQ(refusal([&] { save(bad, "arena1", Sidecar{}); }),
              "map editor: the map can't be saved:\n  wall 3,4: material 9 is not in thing.bin");

    // The trial write's failure is the one error.
    MapDocument unwritable = arena();
    unwritable.sections.push_back("Extra");
    EXPECT_EQ(refusal([&] { save(unwritable, "arena1", Sidecar{}); }),
              "map editor: the map can't be saved:\n  map: can't be written: map editor: unknown section Extra");
    EXPECT_EQ(tree(maps), before);

    // A sidecar that can't be written: the map and its twin stay as they were.
    MapDocument warned = arena();
    warned.walls[{5, 4}] = {5, 4, 0, 0};
    fs::remove(maps / "arena1" / "arena1.qxe");
    fs::create_symlink(folder / "missing" / "arena1.qxe", maps / "arena1" / "arena1.qxe");
    const std::vector<std::uint8_t> oldMap = qor::readFile(maps / "arena1" / "arena1.map");
    EXPECT_NE(refusal([&] { save(warned, "arena1", Sidecar{}); }).find("map editor: can't write "), std::string::npos);
    EXPECT_EQ(tree(maps), before);
    EXPECT_EQ(qor::readFile(maps / "arena1" / "arena1.map"), oldMap);

    // Only warnings: saved.
    fs::remove(maps / "arena1" / "arena1.qxe");
    save(warned, "arena1", Sidecar{});
    EXPECT_NE(qor::readFile(maps / "arena1" / "arena1.map"), oldMap);
}

// A failed write says which map and folder, why when the folder is the
// cause, and what to do; the temporary file is never named as the map.
TEST(SaveFailureText, NamesTheMapTheFolderTheReasonAndANextStep) {
    struct Case {
        const char* what;
        std::error_code reason;
        std::string detail;
        std::vector<std::string> present, absent;
    };
    const fs::path folder = "/games/maps/Workshop";
    const Case cases[] = {
        {"read-only",
         std::make_error_code(std::errc::read_only_file_system),
         "map editor: can't write /games/maps/Workshop/Workshop.map.tmp",
         {"can't save Workshop into /games/maps/Workshop: Read-only file system.", "Make that folder writable",
          "then save again"},
         {".tmp"}},
        {"forbidden",
         std::make_error_code(std::errc::permission_denied),
         "",
         {"Workshop into /games/maps/Workshop: Permission denied.", "save again"},
         {"()"}},
        {"no reason found",
         {},
         "disk full",
         {"can't save Workshop into /games/maps/Workshop (disk full).", "Check that the disk has room"},
         {"Make that folder writable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = saveFailureText("Workshop", folder, c.reason, c.detail);
        for (const std::string& p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << p << " in " << text;
        for (const std::string& a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << a << " in " << text;
    }
}

TEST_F(SaveMap, AFolderThatCantBeWrittenIsNamedWithItsReason) {
    // A missing folder under a writable one can be made.
    EXPECT_FALSE(unwritableReason(folder / "a" / "b"));
    // Maps under a plain file: no folder can be made there, whoever runs.
    qor::writeFile(folder / "plain", "x", 1);
    const fs::path under = folder / "plain" / "maps";
    EXPECT_EQ(unwritableReason(under / "arena1"), std::make_error_code(std::errc::not_a_directory));
    const std::string text = refusal([&] { saveMap(arena(), things(), under, "arena1", Sidecar{}, keys()); });
    EXPECT_EQ(
        text.rfind("map editor: can't save arena1 into " + (under / "arena1").string() + ": Not a directory.\n", 0), 0u)
        << text;
    EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
    // A folder the user may not write to (the superuser may write anywhere).
    if (::geteuid() != 0) {
        fs::create_directories(maps);
        fs::permissions(maps, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(unwritableReason(maps / "arena1"), std::make_error_code(std::errc::permission_denied));
        fs::permissions(maps, fs::perms::owner_all);
    }
}

TEST_F(SaveMap, TheFixtureEstateSavedUnderANewNameIsTheSameMap) {
    const qor::things::ThingDb game = qor::testdata::fixtureThingDb();
    qor::testdata::writeFixtureGame(folder / "game");
    const fs::path estate = folder / "game" / "maps" / "Estate" / "Estate.map";
    const MapDocument doc = loadDocument(estate, game, keys());
    const SavedFiles saved = saveMap(doc, game, maps, "arena1", std::nullopt, keys());
    EXPECT_EQ(qor::readFile(saved.map), qor::readFile(estate));
}

} // namespace
