// Publishing the working map into a private maps folder: the full publish as
// a map change, the live publish of objects only, the automatic publish, and
// a failed publish that changes nothing.
#include "director_fixture.h"

#include "mapedit/document/thing_types.h"
#include "mapedit/script/script_sidecar.h"
#include "qor/json/map_sidecar.h"
#include "qor/map/map_file.h"
#include "qor/map/object_xfer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qor::server::testing {
namespace {

using mapedit::Edit;

// A plain record of the type; a creature (the Bear) gets the creature's
// record, as the editor gives it, so that the map can be written.
mapedit::DocObject thing(std::string type, float x, float y) {
    mapedit::DocObject o;
    o.typeName = std::move(type);
    o.header.detailsFlag = 0;
    o.header.x = x;
    o.header.y = y;
    if (mapedit::requireType(things(), o.typeName).kind == "MonsterXfer") {
        o.recordVersion = 64;
        o.xfer = map::xfer::Monster{};
    }
    return o;
}

class PublishTest : public OwnMapsTest {
protected:
    PublishTest() : OwnMapsTest("qor-publish") {}

    std::uint32_t add(const std::string& type, float x, float y) {
        const std::uint32_t id = director->working().nextObjectId;
        director->commit(host, Edit{"Place", {mapedit::AddObjectsOp{{{id, thing(type, x, y)}}}}}, 2, ++opId);
        return director->working().objects.rbegin()->first;
    }
    // A publish asked at once, its messages sent in the step that follows.
    bool publishNow(bool full) {
        const bool ok = director->publish(host, full);
        step(1);
        return ok;
    }
    // What a member was sent, kept apart by kind until asked for.
    std::map<std::uint8_t, std::vector<mapedit::SessionMessage>> inbox;
    std::vector<mapedit::SessionMessage> takeOf(std::uint8_t id, SessionKind kind) {
        for (auto& m : take(id))
            inbox[id].push_back(std::move(m));
        std::vector<mapedit::SessionMessage> out;
        std::erase_if(inbox[id], [&](mapedit::SessionMessage& m) {
            if (m.kind != k(kind))
                return false;
            out.push_back(std::move(m));
            return true;
        });
        return out;
    }
    std::vector<mapedit::SessionPublished> published(std::uint8_t id) {
        std::vector<mapedit::SessionPublished> out;
        for (const auto& m : takeOf(id, SessionKind::Published))
            out.push_back(mapedit::decodeSessionPublished(m.payload.data(), m.payload.size()));
        return out;
    }
    std::vector<std::string> texts(std::uint8_t id) {
        std::vector<std::string> out;
        for (const auto& m : takeOf(id, SessionKind::Text))
            out.push_back(mapedit::decodeSessionText(m.payload.data(), m.payload.size()));
        return out;
    }
    map::MapFile written() const { return map::MapFile::load(director->mapPath(), keys()); }
    std::size_t writtenObjects(const std::string& type) const {
        const mapedit::MapDocument doc = mapedit::readDocument(written(), things());
        std::size_t n = 0;
        for (const auto& [id, o] : doc.objects)
            n += o.typeName == type ? 1 : 0;
        return n;
    }
    std::uint32_t opId = 0;
};

TEST_F(PublishTest, OnlyTheHostAsks) {
    const auto before = std::filesystem::last_write_time(director->mapPath());
    say(2, SessionKind::Publish, mapedit::encodeSessionU32(0));
    step();
    EXPECT_TRUE(take(2).empty());
    EXPECT_EQ(director->version(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(director->mapPath()), before);

    say(1, SessionKind::Publish, mapedit::encodeSessionU32(1));
    step();
    const auto p = published(2);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (mapedit::SessionPublished{1, written().crc, "Workshop", false}));
    EXPECT_EQ(host.republished, 1);
    EXPECT_TRUE(texts(2).empty()) << "nothing waits: no notice";
}

TEST_F(PublishTest, LiveLeavesSceneryOutAndAFullPublishBringsIt) {
    const std::size_t barrels = writtenObjects("Barrel");
    const std::size_t bears = writtenObjects("Bear");
    add("Barrel", 600, 600);
    add("Bear", 640, 640);
    take(2);
    inbox.clear();
    ASSERT_TRUE(publishNow(false));
    EXPECT_EQ(writtenObjects("Barrel"), barrels);
    EXPECT_EQ(writtenObjects("Bear"), bears + 1);
    EXPECT_EQ(texts(2), (std::vector<std::string>{"1 change to scenery, doors or furniture wait for a full publish "
                                                  "(every client draws those from its map)"}));
    EXPECT_EQ(director->version(), 1u);
    EXPECT_EQ(director->log().size(), 2u);
    add("Barrel", 660, 600);
    add("Barrel", 680, 600);
    take(2);
    inbox.clear();
    ASSERT_TRUE(publishNow(false));
    const auto notice = texts(2);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_TRUE(notice[0].starts_with("3 changes to scenery")) << notice[0];

    ASSERT_TRUE(publishNow(true));
    EXPECT_EQ(writtenObjects("Barrel"), barrels + 3);
    const auto p = published(2);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), (mapedit::SessionPublished{2, written().crc, "Workshop", true}));
    EXPECT_EQ(texts(2), (std::vector<std::string>{"Published version 2 (a map change)"}));
    EXPECT_EQ(host.mapChanges,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Workshop", director->gameMode()}}));
    EXPECT_EQ(director->version(), 2u);
    EXPECT_TRUE(director->log().empty());
    EXPECT_EQ(EditSessionDirectorTestAccess::logOffset(*director), 4u);
    EXPECT_TRUE(EditSessionDirectorTestAccess::fullPublishWaits(*director).empty());
    EXPECT_EQ(director->base(), director->working());
    EXPECT_FALSE(director->dirty());
}

TEST_F(PublishTest, AutomaticAfterQuietOrTheLongestWait) {
    // Changes every second: the live publish comes 10000 ms after the first.
    add("Bear", 600, 600);
    for (int i = 1; i < 10; ++i) {
        step(1000);
        ASSERT_TRUE(published(2).empty()) << i;
        add("Bear", 600.0f + 10 * i, 600);
    }
    step(999);
    EXPECT_TRUE(published(2).empty());
    step(1);
    EXPECT_EQ(published(2).size(), 1u);
    EXPECT_FALSE(director->dirty());

    // Two seconds of quiet after one change.
    add("Bear", 720, 600);
    step(1999);
    EXPECT_TRUE(published(2).empty());
    step(1);
    EXPECT_EQ(published(2).size(), 1u);
}

TEST_F(PublishTest, AFailedPublishChangesNothingAndTriesAgainLater) {
    // A sidecar that can't be read: nothing is written, nothing changes.
    std::filesystem::path qxe = director->mapPath();
    qxe.replace_extension(".qxe");
    std::ofstream(qxe) << "{ not json";
    add("Bear", 600, 600);
    const auto workingBefore = director->working();
    take(2);
    inbox.clear();
    EXPECT_FALSE(publishNow(true));
    EXPECT_EQ(director->version(), 1u);
    EXPECT_EQ(director->working(), workingBefore);
    EXPECT_EQ(director->log().size(), 1u);
    EXPECT_TRUE(host.mapChanges.empty());
    EXPECT_TRUE(published(2).empty());
    auto t = texts(2);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0].starts_with("Publish failed: sidecar: ")) << t[0];
    EXPECT_TRUE(director->dirty()) << "still unpublished";

    // The automatic publish waits the longest wait after a failure, then
    // tries once more.
    step(2500);
    EXPECT_TRUE(texts(2).empty());
    step(7500);
    EXPECT_EQ(texts(2).size(), 1u);
    std::filesystem::remove(qxe);
    step(5000);
    EXPECT_TRUE(published(2).empty());
    step(5000);
    EXPECT_EQ(published(2).size(), 1u);
    EXPECT_FALSE(director->dirty());
}

// The designer's script source is kept beside the map by the editor: the
// session takes it as its text, every member gets it, and neither kind of
// publish puts anything else in its place.
class DesignerSourceTest : public PublishTest {
protected:
    static constexpr const char* kSource = "// keep me: the gate opens on the first kill\nvoid MapInitialize()\n{\n}\n";
    std::filesystem::path sidecarFile() const {
        std::filesystem::path qxe = folder.path() / "maps" / "Workshop" / "Workshop.qxe";
        return qxe;
    }
    EditSessionDirector::Config sameFolder() const {
        EditSessionDirector::Config c = workshopConfig();
        c.mapsFolder = folder.path() / "maps";
        return c;
    }
    std::optional<std::string> sourceOnDisk() const {
        std::ifstream in(sidecarFile(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return mapedit::sidecarScriptSource(mapedit::readSidecar(text));
    }
    void SetUp() override {
        EditSessionDirector::Config c = workshopConfigIn(folder.path());
        mapedit::Sidecar sidecar;
        sidecar.origin = "Workshop";
        sidecar.setText("paint", "seed 7\n");
        mapedit::writeScriptToSidecar(sidecar, std::string_view(kSource), nullptr);
        std::ofstream(sidecarFile(), std::ios::binary) << mapedit::writeSidecar(sidecar);
        make(std::move(c));
        host.localPlayer = 1;
        joinAs(1, "Hal");
        joinAs(2, "Ann", EditSessionDirector::Editor);
    }
};

TEST_F(DesignerSourceTest, TheSourceBesideTheMapIsTheSessionsAndSurvivesPublishing) {
    ASSERT_EQ(director->working().scriptSource, std::optional<std::string>(kSource));
    // The base is the document as members receive it on joining.
    EXPECT_EQ(director->base().scriptSource, director->working().scriptSource);

    add("Bear", 600, 600);
    ASSERT_TRUE(publishNow(false));
    EXPECT_EQ(sourceOnDisk(), std::optional<std::string>(kSource));
    add("Barrel", 640, 600);
    ASSERT_TRUE(publishNow(true));
    EXPECT_EQ(sourceOnDisk(), std::optional<std::string>(kSource));
    EXPECT_EQ(director->working().scriptSource, std::optional<std::string>(kSource));

    // A session started again on the published map has the same words.
    EditSessionDirector again(things(), sameFolder());
    EXPECT_EQ(again.working().scriptSource, std::optional<std::string>(kSource));
    // The sidecar's other fields stay as the editor wrote them.
    std::ifstream in(sidecarFile(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapedit::readSidecar(text).text("paint"), std::optional<std::string>("seed 7\n"));
}

TEST_F(DesignerSourceTest, ASidecarThatCantBeReadIsNoReasonNotToHostAndIsNotWrittenOver) {
    director.reset();
    std::ofstream(sidecarFile(), std::ios::binary | std::ios::trunc) << "{ \"scriptSource\": ";
    make(sameFolder());
    EXPECT_FALSE(director->working().scriptSource);
    EXPECT_NE(std::find_if(
                  logLines.begin(), logLines.end(),
                  [](const std::string& l) { return l.starts_with("edit session: the map's sidecar is ignored: "); }),
              logLines.end());
    EXPECT_FALSE(director->publish(host, true));
    std::ifstream in(sidecarFile(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "{ \"scriptSource\": ");
}

} // namespace
} // namespace qor::server::testing
