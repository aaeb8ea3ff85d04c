// The session's map made ready in temporary folders: edited in place, copied
// with its sidecar counted on, made blank, and refused with nothing written.

#include "qorsdl/src/editor/hosting/session_map.h"

#include "mapedit/check/save_map.h"
#include "mapedit/commands/new_document.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/read_document.h"
#include "mapedit/tests/document_fixture.h"
#include "qor/core/files.h"
#include "qor/json/map_sidecar.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace qorsdl::editor::testing {
namespace {

namespace fs = std::filesystem;
using qor::mapedit::testing::fixtureThings;

class SessionMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
    }
    // An own map of the maps folder, with a sidecar of the given text or none.
    void ownMap(const std::string& name, const std::string& sidecarText = {}) {
        qor::mapedit::NewMapOptions o;
        o.title = name;
        qor::mapedit::saveMap(qor::mapedit::newDocument(fixtureThings(), o), fixtureThings(), maps.path(), name);
        if (!sidecarText.empty())
            maps.write(name + "/" + name + ".qxe", sidecarText);
    }
    std::string prepare(const SessionSetup& s) {
        return prepareSessionMap(s, maps.path(), game / "maps", fixtureThings());
    }
    static SessionSetup from(const std::string& start, const std::string& name) {
        SessionSetup s;
        s.startMap = start;
        s.sessionMapName = name;
        return s;
    }
    qor::mapedit::Sidecar sidecarOf(const std::string& name) const {
        const auto bytes = qor::readFile(maps / name / (name + ".qxe"));
        return qor::mapedit::readSidecar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::string titleOf(const std::string& name) const {
        const auto doc = qor::mapedit::loadDocument(maps / name / (name + ".map"), fixtureThings());
        return std::string(doc.info.title.data());
    }
    std::vector<std::uint8_t> bytesOf(const std::string& name) const {
        return qor::readFile(maps / name / (name + ".map"));
    }
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(maps.path()))
            ++n;
        return n;
    }

    qor::testdata::TempFolder maps{"qor-session-maps"};
    qor::testdata::TempFolder game{"qor-session-game"};
};

TEST_F(SessionMapTest, AnOwnMapUnderItsOwnNameIsEditedInPlace) {
    ownMap("mine");
    const auto before = bytesOf("mine");
    const auto count = entries();
    EXPECT_EQ(prepare(from("mine", "MINE")), "");
    EXPECT_EQ(bytesOf("mine"), before);
    EXPECT_EQ(entries(), count);
    EXPECT_EQ(findMapFile("MiNe", maps.path()), maps / "mine" / "mine.map");
}

TEST_F(SessionMapTest, AMapOnlyInTheGameFolderIsCopiedEvenUnderItsOwnName) {
    // An own map written into the game's maps folder.
    qor::mapedit::NewMapOptions o;
    o.title = "Theirs";
    qor::mapedit::saveMap(qor::mapedit::newDocument(fixtureThings(), o), fixtureThings(), game / "maps", "theirs");
    EXPECT_EQ(prepare(from("theirs", "theirs")), "");
    EXPECT_EQ(titleOf("theirs"), "Theirs");
    const auto s = sidecarOf("theirs");
    EXPECT_EQ(s.origin, "theirs");
    EXPECT_FALSE(s.originStock);
    EXPECT_EQ(s.revision, 1u);
}

TEST_F(SessionMapTest, AStockMapIsCopiedWithItsOrigin) {
    EXPECT_EQ(prepare(from("estate", "estcopy")), "");
    EXPECT_TRUE(findMapFile("estcopy", maps.path()));
    const auto s = sidecarOf("estcopy");
    EXPECT_EQ(s.origin, "estate");
    EXPECT_TRUE(s.originStock);
    EXPECT_EQ(s.revision, 1u);
}

// The hosted copy of a stock map says why it has a name of its own; a map
// hosted as itself, or copied under a name the user chose, says nothing.
TEST_F(SessionMapTest, TheCopyOfAStockMapSaysWhyItIsNamedAsItIs) {
    const std::string copy = qor::mapedit::suggestMapName("Estate");
    ASSERT_EQ(prepare(from("Estate", copy)), "");
    ASSERT_EQ(prepare(from("estate", "estcopy")), "");
    ownMap("mine");
    struct Case {
        std::string name;
        bool noted;
    };
    for (const Case& c : {Case{copy, true}, Case{"estcopy", false}, Case{"mine", false}, Case{"absent", false}}) {
        SCOPED_TRACE(c.name);
        const std::string note = sessionCopyNote(maps.path(), c.name);
        EXPECT_EQ(!note.empty(), c.noted) << note;
        if (c.noted) {
            EXPECT_EQ(note.rfind(copy + " is the session's copy of Estate: ", 0), 0u) << note;
            EXPECT_NE(note.find("never written over"), std::string::npos) << note;
        }
    }
}

TEST_F(SessionMapTest, TheSidecarIsCarriedOnWithItsRevisionCounted) {
    struct Case {
        const char* name;
        std::string sidecar;
        std::string origin;
        bool originStock;
        std::uint32_t revision;
        std::string extra;
    };
    const Case cases[] = {
        {"revision 7 and an origin",
         R"({"formatVersion": 1, "origin": "Estate", "originStock": true,)"
         R"( "revision": 7, "note": "kept"})",
         "Estate", true, 8, "\"kept\""},
        {"an empty origin", R"({"formatVersion": 1, "origin": "", "revision": 3})", "mine", false, 4, ""},
        {"a broken sidecar", "{ not json", "mine", false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ownMap("mine", c.sidecar);
        EXPECT_EQ(prepare(from("mine", "copy")), "");
        const auto s = sidecarOf("copy");
        EXPECT_EQ(s.origin, c.origin);
        EXPECT_EQ(s.originStock, c.originStock);
        EXPECT_EQ(s.revision, c.revision);
        if (!c.extra.empty()) {
            ASSERT_TRUE(s.extra.count("note"));
            EXPECT_EQ(s.extra.at("note"), c.extra);
        }
    }
}

TEST_F(SessionMapTest, ABlankMapIsTitledByItsNameAndReplacesAMapThere) {
    ownMap("blank");
    ownMap("mine");
    SessionSetup s;
    s.newBlankMap = true;
    s.startMap = "mine"; // ignored for a blank map
    s.sessionMapName = "blank";
    EXPECT_EQ(prepare(s), "");
    EXPECT_EQ(titleOf("blank"), "blank");
    const auto side = sidecarOf("blank");
    EXPECT_EQ(side.revision, 1u);
    EXPECT_EQ(side.origin, "");
    EXPECT_FALSE(side.originStock);
    s.newMap.title = "Given";
    EXPECT_EQ(prepare(s), "");
    EXPECT_EQ(titleOf("blank"), "Given");
    // A copy replaces as well.
    EXPECT_EQ(prepare(from("estate", "blank")), "");
    EXPECT_EQ(sidecarOf("blank").origin, "estate");
}

TEST_F(SessionMapTest, RefusalsWriteNothing) {
    ownMap("mine");
    const auto count = entries();
    const std::string mapsText = maps.path().string(), gameText = (game / "maps").string();
    struct Case {
        const char* name;
        SessionSetup setup;
        std::string result;
    };
    const Case cases[] = {
        {"an unusable name", from("mine", "ninechars"),
         "Can't host \"ninechars\": " + *qor::mapedit::checkMapName("ninechars")},
        {"a stock name", from("mine", "Estate"), "Can't host \"Estate\": " + *qor::mapedit::checkMapName("Estate")},
        {"no start map", from("", "fresh"), "No map chosen to start from."},
        {"a missing map", from("gone", "fresh"), "No map gone in " + mapsText + " or " + gameText},
        // The start map names a folder, never a path.
        {"a path as the start map", from("../mine", "fresh"), "No map ../mine in " + mapsText + " or " + gameText},
        {"a path through the game folder", from("maps/Estate/..", "fresh"),
         "No map maps/Estate/.. in " + mapsText + " or " + gameText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prepare(c.setup), c.result);
        EXPECT_EQ(entries(), count);
    }
    EXPECT_EQ(prepareSessionMap(from("gone", "fresh"), maps.path(), {}, fixtureThings()), "No map gone in " + mapsText);
    EXPECT_FALSE(findMapFile("mine", {}));
    EXPECT_FALSE(findMapFile("..", maps.path()));
}

TEST_F(SessionMapTest, AnUnreadableMapGivesTheReadersText) {
    maps.write("bad/bad.map", "not a map at all");
    const auto count = entries();
    std::string readerText;
    try {
        qor::mapedit::loadDocument(maps / "bad" / "bad.map", fixtureThings());
    } catch (const std::exception& e) {
        readerText = e.what();
    }
    ASSERT_FALSE(readerText.empty());
    EXPECT_EQ(prepare(from("bad", "copy")), "Can't prepare the session's map copy:\n" + readerText);
    EXPECT_EQ(entries(), count);
}

} // namespace
} // namespace qorsdl::editor::testing
