// The fields creation reads of a type's text (INIT and the last XFER line)
// are read once per type into the world's cache: the cached fields and the
// objects made from them match a fresh reading, and the cache follows the
// thing database it was filled from.

#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using Kind = TypeInit::Kind;

struct Case {
    std::string name;
    std::vector<std::string> lines;
    Kind kind;
    std::uint16_t facing;
    std::optional<std::string_view> xfer;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"Plain", {}, Kind::None, 0, std::nullopt},
        {"Gold", {"INIT = GoldInit"}, Kind::Gold, 0, std::nullopt},
        {"Chest", {"INIT = ChestInit", "XFER = DefaultXfer"}, Kind::ChestOrBreak, 0, "DefaultXfer"},
        {"Breaks", {"INIT = BreakInit"}, Kind::ChestOrBreak, 0, std::nullopt},
        {"SkullUpRight", {"INIT = SkullInit 1 -1"}, Kind::Facing, 224, std::nullopt},
        {"SkullLeft", {"INIT = SkullInit -1 0"}, Kind::Facing, 128, std::nullopt},
        {"SkullBare", {"INIT = SkullInit"}, Kind::None, 0, std::nullopt},
        {"SkullFar", {"INIT = SkullInit 0 -2"}, Kind::None, 0, std::nullopt},
        {"Down", {"INIT = DirectionInit 0 1"}, Kind::Facing, 64, std::nullopt},
        {"DownWords", {"INIT = DirectionInit down right"}, Kind::None, 0, std::nullopt},
        {"Glyph", {"INIT = GlyphInit"}, Kind::None, 0, std::nullopt},
        // The last XFER line counts.
        {"TwoXfers", {"XFER = WeaponXfer", "XFER = ArmorXfer"}, Kind::None, 0, "ArmorXfer"},
    };
    return table;
}

qor::things::ThingDb thingsWithFacing(const std::string& init) {
    qor::testdata::ThingDbBuilder b;
    for (const Case& c : cases())
        b.addType(c.name, c.lines);
    b.addType("Turner", {"INIT = " + init});
    return b.parsed();
}

TEST(TypeFields, CachedFieldsAndObjectsMatchAFreshReading) {
    const qor::things::ThingDb things = thingsWithFacing("DirectionInit 1 0");
    Simulation sim{things, testOptions()};
    World& w = *sim.world;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const qor::things::ThingType& type = *things.find(c.name);
        const TypeFields fresh = readTypeFields(type);
        EXPECT_EQ(fresh.init.kind, c.kind);
        EXPECT_EQ(fresh.init.facing, c.facing);
        EXPECT_EQ(fresh.xfer, c.xfer);
        // Twice from the cache: the second is the stored reading.
        for (int round = 0; round < 2; ++round) {
            const TypeFields cached = typeFields(w, things, type);
            EXPECT_EQ(cached.init.kind, fresh.init.kind);
            EXPECT_EQ(cached.init.facing, fresh.init.facing);
            EXPECT_EQ(cached.xfer, fresh.xfer);
        }
        // Objects made with the cache and without it agree.
        std::vector<const ServerObject*> made;
        for (bool cached : {true, true, false}) {
            w.prototypes.enabled = cached;
            made.push_back(w.createObject(things, c.name, 5, 5));
            ASSERT_NE(made.back(), nullptr);
        }
        w.prototypes.enabled = true;
        for (const ServerObject* o : made) {
            EXPECT_EQ(o->facing, c.facing);
            EXPECT_EQ(o->stateBits, made.front()->stateBits);
            EXPECT_EQ(o->stateBits & 0x2u, c.kind == Kind::ChestOrBreak ? 0x2u : 0u);
            EXPECT_EQ(o->goldAmount != 0, c.kind == Kind::Gold);
        }
    }
}

TEST(TypeFields, TheCacheFollowsTheThingDatabase) {
    // Two databases with a type of the same name and place but another INIT:
    // a world that creates from one, then the other, reads each one's own.
    const qor::things::ThingDb right = thingsWithFacing("DirectionInit 1 0");
    const qor::things::ThingDb down = thingsWithFacing("DirectionInit 0 1");
    Simulation sim{right, testOptions()};
    World& w = *sim.world;
    EXPECT_EQ(w.createObject(right, "Turner", 1, 1)->facing, 0);
    EXPECT_EQ(w.createObject(down, "Turner", 1, 1)->facing, 64);
    EXPECT_EQ(typeFields(w, down, *down.find("Turner")).init.facing, 64);
    EXPECT_EQ(w.createObject(right, "Turner", 1, 1)->facing, 0);
    EXPECT_EQ(typeFields(w, right, *right.find("Turner")).init.kind, Kind::Facing);
}

} // namespace
} // namespace qor::server
