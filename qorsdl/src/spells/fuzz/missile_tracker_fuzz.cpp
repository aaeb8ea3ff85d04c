// Random worlds for the missile tracker: objects come and go, change type
// and position, messages from a host are applied to the replica, casts are
// predicted; update and spentMissileSpells may not crash, and what they
// keep stays bounded.

#include "qorsdl/src/spells/missile_tracker.h"

#include "client/world.h"
#include "testdata/fuzz_input.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        for (const char* name : {"NewPlayer", "SmallFist", "MediumFist", "LargeFist", "DeathBall", "Meteor",
                                 "MagicMissile", "Pixie", "Barrel"})
            b.addType(name);
        return b.parsed();
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    qor::client::World world(&things());
    qorsdl::MissileTracker tracker;
    std::uint32_t now = in.take<std::uint16_t>();
    const std::uint16_t player = in.take<std::uint16_t>();
    while (in.size > 0) {
        switch (in.take<std::uint8_t>() % 5) {
            case 0: {
                const auto id = in.take<std::uint16_t>();
                auto& d = world.drawables[id];
                d.id = id;
                d.type = static_cast<std::uint16_t>(in.take<std::uint8_t>() % 12);
                d.x = in.take<std::int16_t>();
                d.y = in.take<std::int16_t>();
                break;
            }
            case 1:
                world.drawables.erase(in.take<std::uint16_t>());
                break;
            case 2:
                tracker.addCast({in.take<std::int32_t>() % 64, now - in.take<std::uint8_t>(), in.take<float>(),
                                 in.take<float>(), in.take<float>(), in.take<float>()});
                break;
            case 3: {
                const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
                try {
                    world.apply(in.data, n, now);
                } catch (const std::exception&) {
                }
                in.data += n;
                in.size -= n;
                break;
            }
            default:
                now += in.take<std::uint8_t>();
                tracker.update(world, player, now);
                (void)qorsdl::spentMissileSpells(tracker, world, nullptr, in.take<std::uint32_t>(),
                                                 (in.take<std::uint8_t>() & 1) != 0);
                if (tracker.casts().size() > qorsdl::MissileTracker::kMaxCasts ||
                    tracker.mine().size() > world.drawables.size())
                    std::abort();
                break;
        }
    }
    return 0;
}
