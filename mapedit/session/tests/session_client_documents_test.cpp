// Published maps written into the local maps folder, and mod files.
#include "client_fixture.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/apply_edit.h"
#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"

#include <filesystem>
#include <memory>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace fs = std::filesystem;

class PublishedTest : public ClientTest {
protected:
    void published(const std::string& name, std::uint32_t check, bool full = true) {
        say(SessionKind::Published, encodeSessionPublished({4, check, name, full}));
    }
    std::size_t filesUnder(const fs::path& p) {
        if (!fs::exists(p))
            return 0;
        std::size_t n = 0;
        for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it)
            n += it->is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(PublishedTest, WritesTheWorkingCopyOnceAndNothingForTheSameCheck) {
    const MapDocument doc = fiveBarrels();
    joinInStep(doc);
    commit(1, 3, 1, moveObject(41, 800));
    client.submit(moveObject(42, 900)); // pending: not in the written map
    published("mymap", 0x1234);
    const fs::path map = folder / "maps" / "mymap" / "mymap.map";
    const fs::path qxz = folder / "maps" / "mymap" / "mymap.qxz";
    ASSERT_TRUE(fs::exists(map));
    ASSERT_TRUE(fs::exists(qxz));
    EXPECT_EQ(filesUnder(folder / "maps"), 2u);
    const MapDocument written = loadDocument(map, fixtureThings(), testKeys());
    EXPECT_EQ(written.objects.size(), 5u);
    bool moved = false, pendingWritten = false;
    for (const auto& [id, o] : written.objects) {
        moved = moved || o.header.x == 800.0f;
        pendingWritten = pendingWritten || o.header.x == 900.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(pendingWritten);
    EXPECT_EQ(client.shown().objects.at(42).header.x, 900.0f); // put back on top
    EXPECT_EQ(client.published().objects.at(41).header.x, 800.0f);
    EXPECT_EQ(client.publishedVersion(), 4u);

    // The same check value: nothing written (the removed twin stays away).
    const std::uint32_t check = qor::map::MapFile::load(map, testKeys()).crc;
    fs::remove(qxz);
    published("mymap", check);
    EXPECT_FALSE(fs::exists(qxz));
    published("mymap", check + 1);
    EXPECT_TRUE(fs::exists(qxz));

    const auto events = client.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, SessionEventKind::Published);
    EXPECT_EQ(events.back().mapName, "mymap");
    EXPECT_EQ(events.back().checksum, check + 1);
    EXPECT_TRUE(events.back().mapChange);
}

TEST_F(PublishedTest, NamesThatAreNoMapNameWriteNothing) {
    joinInStep(fiveBarrels());
    // The join's own lines (who is in the session) aside, nothing is said.
    const std::size_t joined = client.notices().size();
    for (const char* name : {"a/b", "Estate", "..", "", "con", "wiz01a", "toolongname"})
        published(name, 1);
    EXPECT_EQ(filesUnder(folder.path()), 0u);
    EXPECT_EQ(client.notices().size(), joined);
}

TEST_F(PublishedTest, AnEmptyMapsFolderWritesNothingAndObjectsOnlyChangesNoDocument) {
    qor::testdata::TempFolder elsewhere("qor-session-client-cwd");
    Wire other;
    SessionClient noFolder{
        fixtureThings(), [&](Bytes b, bool r) { other.packets.emplace_back(std::move(b), r); }, {}, testKeys()};
    std::uint32_t counter = 0;
    const auto feed = [&](SessionKind kind, const Bytes& payload) {
        for (const Bytes& p : sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            noFolder.readMessages(p);
    };
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    feed(SessionKind::Hello, encodeSessionHello({0, 1, true, 0, 2, "mymap"}));
    feed(SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(fiveBarrels(), fixtureThings())}));
    feed(SessionKind::Published, encodeSessionPublished({3, 1, "mymap", true}));
    fs::current_path(before);
    EXPECT_EQ(filesUnder(elsewhere.path()), 0u);
    EXPECT_EQ(noFolder.publishedVersion(), 3u);

    joinInStep(fiveBarrels());
    client.submit(moveObject(41, 5));
    const auto revision = client.docRevision();
    const MapDocument publishedBefore = client.published();
    published("mymap", 1, false);
    EXPECT_EQ(client.docRevision(), revision);
    EXPECT_EQ(client.published(), publishedBefore);
    EXPECT_EQ(filesUnder(folder.path()), 0u);
    EXPECT_EQ(client.publishedVersion(), 4u);
    EXPECT_FALSE(client.takeEvents().back().mapChange);
}

TEST_F(PublishedTest, AMapThatCantBeWrittenIsANotice) {
    joinInStep(fiveBarrels());
    // A file where the map's folder would go.
    folder.write("maps/mymap", std::string("not a folder"));
    published("mymap", 1);
    ASSERT_FALSE(client.notices().empty());
    EXPECT_EQ(client.notices().back().rfind("The published map couldn't be written here (it will download): ", 0), 0u)
        << client.notices().back();
    EXPECT_TRUE(client.baseReceived());
}

// A member with maps of its own and a folder for downloads, greeted by a
// host that may be hostile.
class OwnMapsTest : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-session-own-maps"};
    Wire wire;
    std::unique_ptr<SessionClient> client;
    std::uint32_t counter = 0;

    void member(const fs::path& downloads, const fs::path& own) {
        client = std::make_unique<SessionClient>(
            fixtureThings(), [this](Bytes b, bool r) { wire.packets.emplace_back(std::move(b), r); }, downloads,
            testKeys(), own);
    }
    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p : sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            client->readMessages(p);
    }
    // Hello naming the session's map, an empty Base, a full Published.
    void hostile(const std::string& sessionMap, const std::string& publishedName, std::uint32_t check = 7) {
        say(SessionKind::Hello, encodeSessionHello({0, 1, true, 0, 2, sessionMap}));
        MapDocument empty = estate();
        empty.objects.clear();
        say(SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(empty, fixtureThings())}));
        say(SessionKind::Published, encodeSessionPublished({2, check, publishedName, true}));
    }
    // The member's own map: five barrels and two more.
    fs::path ownMap(const fs::path& maps, const std::string& name) {
        MapDocument doc = fiveBarrels();
        apply(doc, addBarrel(46, 400));
        apply(doc, addBarrel(47, 500));
        return qor::map::saveMapFiles(maps, name, encodeMapFile(doc, fixtureThings(), testKeys()), "test");
    }
    std::size_t objectsIn(const fs::path& map) { return loadDocument(map, fixtureThings(), testKeys()).objects.size(); }
};

TEST_F(OwnMapsTest, AHostNeverWritesOverTheMembersOwnMapAndPublishesIntoTheDownloads) {
    const fs::path maps = folder / "maps";
    const fs::path downloads = folder / "downloads";
    const fs::path own = ownMap(maps, "mywork");
    const std::vector<std::uint8_t> before = qor::readFile(own);
    ASSERT_EQ(objectsIn(own), 7u);
    member(downloads, maps);

    // A session of another map publishing "mywork": nothing is written.
    hostile("Session1", "mywork");
    EXPECT_FALSE(fs::exists(downloads));
    // The session's own map of that name goes where downloads go.
    hostile("mywork", "mywork");
    EXPECT_EQ(qor::readFile(own), before);
    const fs::path written = downloads / "mywork" / "mywork.map";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_TRUE(fs::exists(downloads / "mywork" / "mywork.qxz"));
    EXPECT_EQ(objectsIn(written), 0u);
    EXPECT_TRUE(client->notices().empty());

    // The member's copy with the published check value: nothing to write.
    fs::remove_all(downloads);
    hostile("mywork", "mywork", qor::map::MapFile::load(own, testKeys()).crc);
    EXPECT_FALSE(fs::exists(downloads));
}

TEST_F(OwnMapsTest, DownloadsKeptAmongTheMembersMapsTakeOnlyNewMapsAndTheirOwn) {
    // The download folder chosen to be the member's own maps folder.
    const fs::path maps = folder / "maps";
    const fs::path own = ownMap(maps, "mywork");
    const std::vector<std::uint8_t> before = qor::readFile(own);
    member(maps, maps);
    hostile("mywork", "mywork");
    EXPECT_EQ(qor::readFile(own), before);
    ASSERT_FALSE(client->notices().empty());
    EXPECT_EQ(client->notices().back(), "The published map couldn't be written here (it will download): " +
                                            (maps / "mywork").string() + " holds a map the session didn't write");
    // A map the member has none of is written, and written again when the
    // session publishes it anew.
    hostile("fresh", "fresh", 7);
    const fs::path fresh = maps / "fresh" / "fresh.map";
    ASSERT_TRUE(fs::exists(fresh));
    EXPECT_EQ(objectsIn(fresh), 0u);
    MapDocument one = estate();
    one.objects.clear();
    apply(one, addBarrel(60));
    say(SessionKind::Base, encodeSessionBase({2, encodeSessionDocument(one, fixtureThings())}));
    say(SessionKind::Published, encodeSessionPublished({3, 8, "fresh", true}));
    EXPECT_EQ(objectsIn(fresh), 1u);
}

class ModTest : public ClientTest {
protected:
    void project(std::string id, std::vector<SessionModFileInfo> files) {
        say(SessionKind::ModProject, encodeSessionModProject({std::move(id), "My mod", std::move(files)}));
    }
    void file(std::string path, std::uint32_t version, bool deleted, Bytes data) {
        say(SessionKind::ModFile, encodeSessionModFile({std::move(path), version, deleted, std::move(data)}));
    }
};

TEST_F(ModTest, ProjectAndFiles) {
    EXPECT_FALSE(client.modFilesComplete());
    client.publishMod();
    client.saveModFile("a.lua", nullptr, 0);
    EXPECT_TRUE(wire.take().empty()); // no project yet
    project("mod1", {{"a.lua", 3, 0, 1, 0, 0}, {"a.lua", 9, 0, 9, 0, 0}, {"b.txt", 0, 0, 0, 0, 0}});
    ASSERT_TRUE(client.modProject());
    EXPECT_EQ(client.modProject()->files.size(), 2u);
    EXPECT_EQ(client.modProject()->files.at("a.lua").size, 3u); // the first wins
    EXPECT_FALSE(client.modFilesComplete());
    file("a.lua", 2, false, {1, 2, 3}); // another version: ignored
    file("a.lua", 1, false, {1, 2});    // wrong size: ignored
    file("a.lua", 1, true, {});         // a deletion with a version: ignored
    file("c.lua", 1, false, {1, 2, 3}); // unlisted
    EXPECT_EQ(client.modRevision(), 1u);
    file("a.lua", 1, false, {1, 2, 3});
    EXPECT_TRUE(client.modFilesComplete());
    EXPECT_EQ(client.modRevision(), 2u);
    EXPECT_EQ(client.modProject()->files.at("a.lua").updates, 1u);
    // Same mod id: the bytes stay, though the version moved on.
    project("mod1", {{"a.lua", 3, 1, 2, 0, 0}});
    EXPECT_TRUE(client.modProject()->files.at("a.lua").bytes);
    EXPECT_FALSE(client.modFilesComplete());
    // A deletion comes with version 0.
    project("mod1", {{"a.lua", 0, 1, 0, 0, 0}});
    file("a.lua", 0, true, {});
    EXPECT_FALSE(client.modProject()->files.at("a.lua").bytes);
    EXPECT_TRUE(client.modFilesComplete());
    file("a.lua", 0, false, {}); // bytes without a version: ignored
    EXPECT_EQ(client.modProject()->files.at("a.lua").updates, 2u);
    // Another mod id drops every byte.
    project("mod1", {{"a.lua", 1, 1, 5, 0, 0}});
    file("a.lua", 5, false, {7});
    project("mod2", {{"a.lua", 1, 1, 5, 0, 0}});
    EXPECT_FALSE(client.modProject()->files.at("a.lua").bytes);
    project("mod2", {});
    EXPECT_TRUE(client.modFilesComplete());
    std::vector<SessionEventKind> kinds = eventKinds();
    EXPECT_EQ(kinds.front(), SessionEventKind::ModProjectChanged);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), SessionEventKind::ModFileChanged), 3);
}

TEST_F(ModTest, SavingDeletingAndLockingSendOnlyWhatTheHostCanTake) {
    project("mod1", {{"a.lua", 3, 0, 4, 0, 0}, {"gone.lua", 0, 0, 0, 0, 0}});
    wire.take();
    const Bytes big(sessionModFileCap, 'x');
    client.saveModFile("a.lua", big.data(), big.size());
    Bytes more(sessionModFileCap + 1, 'x');
    client.saveModFile("a.lua", more.data(), more.size());
    client.saveModFile("../escape.lua", big.data(), 1);
    client.saveModFile("new.lua", big.data(), 2);
    auto sent = wire.take();
    ASSERT_EQ(sent.size(), 2u);
    const auto first = decodeSessionModFile(sent[0].message.payload.data(), sent[0].message.payload.size());
    EXPECT_EQ(first.path, "a.lua");
    EXPECT_EQ(first.version, 4u);
    EXPECT_EQ(first.data.size(), sessionModFileCap);
    EXPECT_EQ(decodeSessionModFile(sent[1].message.payload.data(), sent[1].message.payload.size()).version, 0u);
    client.deleteModFile("gone.lua"); // listed with version 0
    client.deleteModFile("nope.lua");
    client.deleteModFile("a.lua");
    client.lockModFile("nope.lua", true, false);
    client.lockModFile("a.lua", true, false);
    client.publishMod();
    sent = wire.take();
    ASSERT_EQ(sent.size(), 3u);
    const auto del = decodeSessionModFile(sent[0].message.payload.data(), sent[0].message.payload.size());
    EXPECT_TRUE(del.deleted);
    EXPECT_EQ(del.version, 4u);
    EXPECT_EQ(decodeSessionModLock(sent[1].message.payload.data(), sent[1].message.payload.size()),
              (SessionModLock{"a.lua", 1}));
    EXPECT_EQ(sent[2].message.kind, static_cast<std::uint8_t>(SessionKind::PublishMod));
    EXPECT_TRUE(sent[2].message.payload.empty());
}

} // namespace
