// What a client's frame tells of fixed objects (obelisks, spikes,
// pentagrams, pressure plates) and of sentry rays crossing its view.

#include "server/host/tests/host_fixture.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class FrameStateTest : public HostTest {
protected:
    TestClient* a = nullptr;
    ServerObject* unit = nullptr;

    void SetUp() override {
        start();
        a = &join(u"Alice");
        arrive(*a);
        unit = host->playerObject(hosted(*a)->peer);
        ASSERT_NE(unit, nullptr);
    }
    ServerObject& place(const char* type, float dx, float dy = 0) {
        ServerObject* o = host->world().createObject(things, type, unit->x + dx, unit->y + dy);
        EXPECT_NE(o, nullptr);
        host->world().updateGrid();
        return *o;
    }
    // How many frame datagrams hold the bytes (notices follow the update stream).
    std::size_t framesWith(const Bytes& bytes) const {
        std::size_t n = 0;
        for (const Bytes& p : a->payloads)
            if (!p.empty() && p[0] == 0x27 && std::search(p.begin(), p.end(), bytes.begin(), bytes.end()) != p.end())
                ++n;
        return n;
    }
    static Bytes withCode(std::uint8_t code, const ServerObject& o, std::uint8_t value) {
        const std::uint16_t c = o.networkNumber();
        return {code, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), value};
    }
};

TEST_F(FrameStateTest, FixedObjectsAreToldTheirStateOnceEachTimeItIsOwed) {
    ServerObject& obelisk = place("Obelisk", 40);
    obelisk.param = 37;
    ServerObject& spike = place("Spike", -40);
    spike.flags &= ~object_flag::ENABLED;
    ServerObject& pentagram = place("TeleportPentagram", 0, 40);
    pentagram.transporterData.make().animStep = 6;
    ServerObject& plate = place("PressurePlate", 0, -40);
    plate.triggerData.make().flags = 1;
    ServerObject& bare = place("PressurePlate", 60, 60); // no plate data: off
    a->payloads.clear();
    turns(3);
    EXPECT_EQ(a->messagesWithCode(0xB3), (std::vector<Bytes>{withCode(0xB3, obelisk, 37)}));
    EXPECT_EQ(framesWith(withCode(0x39, spike, 1)), 1u);
    EXPECT_EQ(framesWith(withCode(0x39, pentagram, 6)), 1u);
    EXPECT_EQ(framesWith(withCode(0xB4, plate, 1)), 1u);
    EXPECT_EQ(framesWith(withCode(0xB4, bare, 0)), 1u);

    // Owed again: told again, with the new state.
    spike.flags |= object_flag::ENABLED;
    spike.resendMask = -1;
    obelisk.param = 50;
    obelisk.resendMask = -1;
    turns(2);
    EXPECT_EQ(framesWith(withCode(0x39, spike, 0)), 1u);
    EXPECT_EQ(a->messagesWithCode(0xB3).back(), withCode(0xB3, obelisk, 50));
}

TEST_F(FrameStateTest, SentryRaysAreSentWhileTheyCrossTheView) {
    ServerObject& globe = place("SentryGlobe", 500, 0); // outside the view, its ray reaching in
    globe.sentryData.make();
    ++host->world().sentryListRevision;
    globe.flags |= object_flag::ENABLED;
    globe.targetX = unit->x + 100;
    globe.targetY = unit->y + 3.7f;
    auto ray = [&] {
        Bytes r{0x95};
        for (float v : {globe.x, globe.y, globe.targetX, globe.targetY}) {
            const auto i = static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
            r.push_back(static_cast<std::uint8_t>(i));
            r.push_back(static_cast<std::uint8_t>(i >> 8));
        }
        return r;
    };
    a->payloads.clear();
    turns(2);
    EXPECT_GE(framesWith(ray()), 1u);

    struct Case {
        const char* what;
        float targetX;
        bool enabled;
    };
    // The ray ends short of the view's edge (half width 320); or the globe is off.
    for (const Case& c : {Case{"short of the view", unit->x + 330, true}, Case{"switched off", unit->x + 100, false}}) {
        SCOPED_TRACE(c.what);
        globe.targetX = c.targetX;
        if (c.enabled)
            globe.flags |= object_flag::ENABLED;
        else
            globe.flags &= ~object_flag::ENABLED;
        a->payloads.clear();
        turns(2);
        EXPECT_EQ(framesWith(ray()), 0u);
    }
}

} // namespace
} // namespace qor::server::test
