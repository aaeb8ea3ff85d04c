// Records of every kind with fields, written by the record writer and read
// back after each set of each field with values past its limits: what a
// field stores is always what the map file keeps.

#include "mapedit/fields/tests/field_test_support.h"
#include "qor/map/xfer_registry.h"

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

struct Case {
    map::XferRecord rec;
    std::uint16_t version;
    map::XferTypeBits bits;
};

map::XferRecord roundTrip(const DocObject& o, const map::XferTypeBits& bits) {
    const auto bytes = map::writeXfer(o.xfer, o.recordVersion, bits, 0);
    return map::readXfer(map::xferReaders[o.xfer.index()].kind, o.recordVersion, bytes.data(), bytes.size(), bits, 0);
}

std::vector<FieldValue> hostileValues() {
    std::vector<FieldValue> values;
    for (std::int64_t i : {std::int64_t{-5}, std::int64_t{1} << 40, std::int64_t{300}}) {
        FieldValue v = realValue(static_cast<double>(i) * 1e5, -static_cast<double>(i) * 1e5);
        v.i = i;
        v.s = std::string(static_cast<std::size_t>(i < 0 ? 0 : i % 5000), 'q');
        v.rgb = {static_cast<std::uint8_t>(i), 7, 255};
        values.push_back(v);
    }
    return values;
}

TEST(RecordRoundTrip, EverySetIsWhatTheFileKeeps) {
    xf::Weapon staff;
    staff.charges = xf::WeaponCharges{};
    xf::Monster maiden;
    maiden.color.emplace();
    maiden.voice = "v";
    maiden.voice2 = "w";
    maiden.shop.emplace();
    const Case cases[] = {
        {xf::Sentry{}, 61, {}},
        {xf::Elevator{}, 61, {}},
        {xf::Hole{}, 60, {}},
        {xf::Mover{}, 60, {}},
        {xf::Trigger{}, 61, {}},
        {xf::Door{}, 60, {}},
        {xf::InvisibleLight{}, 60, {}},
        {xf::Npc{}, 62, {}},
        {xf::Monster{}, 64, {}},
        {maiden, 64, {0, xf::shopkeeperSubclassBit | xf::femaleNpcSubclassBit | xf::woundedNpcSubclassBit}},
        {staff, 64, {xf::wandClassBit, 0x10000}},
        {xf::Armor{}, 62, {}},
        {xf::Ammo{}, 60, {}},
        {xf::RewardMarker{}, 63, {}},
        {xf::Glyph{}, 60, {}},
        {xf::Exit{}, 60, {}},
        {xf::SpellReward{}, 60, {}},
        {xf::AbilityReward{}, 61, {}},
        {xf::FieldGuide{}, 60, {}},
        {xf::Obelisk{}, 61, {}},
    };
    for (const Case& c : cases) {
        const DocObject start = objectOf(c.rec, c.version);
        ASSERT_EQ(roundTrip(start, c.bits), start.xfer) << c.rec.index();
        for (const FieldDesc& f : objectFields(start, {}))
            for (const FieldValue& v : hostileValues()) {
                DocObject o = start;
                f.set(o, v);
                map::XferRecord back;
                ASSERT_NO_THROW(back = roundTrip(o, c.bits)) << f.key;
                EXPECT_EQ(back, o.xfer) << f.key << " " << v.i;
            }
    }
}

} // namespace
} // namespace qor::mapedit
