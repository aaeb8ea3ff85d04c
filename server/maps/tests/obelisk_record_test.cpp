// A solo save keeps, in each obelisk's record, whether the player's minimap
// knows it: the front end answers for the record's code with bit 15 set.

#include "server/maps/object_sections.h"
#include "server/tests/world_fixture.h"
#include "server/world/host_client.h"
#include "server/world/world.h"

#include "qor/map/xfer_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

namespace qor::server {
namespace {

class MinimapFrontEnd : public HostClient {
public:
    std::vector<std::uint16_t> known;
    std::vector<std::uint16_t> asked;
    bool knowsObject(std::uint16_t networkCode, const World&) override {
        asked.push_back(networkCode);
        return std::find(known.begin(), known.end(), networkCode) != known.end();
    }
};

TEST(ObeliskRecords, ASoloSaveKeepsWhatTheMinimapKnows) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Obelisk", "OBSTACLE", {"EXTENT = CIRCLE 20", "XFER = ObeliskXfer"});
    const qor::things::ThingDb things = b.parsed();
    Simulation sim{things, test::testOptions()};
    World& w = *sim.world;
    MinimapFrontEnd front;
    front.known = {0x8005};
    struct Row {
        const char* what;
        bool solo;
        bool frontEnd;
        std::uint32_t linkId;
        std::uint8_t known;
    };
    for (const Row& r : std::vector<Row>{{"found on the minimap", true, true, 5, 1},
                                         {"not found", true, true, 6, 0},
                                         {"not a solo game", false, true, 5, 0},
                                         {"a code beyond 15 bits", true, true, 0x8005, 0},
                                         {"no front end", true, false, 5, 0}}) {
        SCOPED_TRACE(r.what);
        w.flags = r.solo ? (w.flags | world_flag::Solo) : (w.flags & ~world_flag::Solo);
        w.hostClient = r.frontEnd ? &front : nullptr;
        ServerObject& obelisk = *w.createObject(things, "Obelisk", 100, 100);
        obelisk.linkId = r.linkId;
        obelisk.param = 40;
        ObjectSaver saver(w, things, nullptr, w.frame);
        const ObjectSaver::TypeInfo* info = saver.typeInfo(obelisk.typeId);
        ASSERT_NE(info, nullptr);
        const qor::map::XferRecord record = saver.xferOf(obelisk, *info, nullptr);
        const auto* saved = std::get_if<qor::map::xfer::Obelisk>(&record);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->mana, 40u);
        EXPECT_EQ(saved->known, r.known);
    }
    // Only solo obelisks within 15 bits were asked about, each with bit 15.
    EXPECT_EQ(front.asked, (std::vector<std::uint16_t>{0x8005, 0x8006}));
}

} // namespace
} // namespace qor::server
