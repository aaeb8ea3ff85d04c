// World::apply over sequences of messages of any length (shorter than the
// table's too: the world must not rely on its caller's cut), each followed by
// the advance of the predictions. Bit 0 of the first byte gives the world a
// thing database. Input: [prelude, (frame step, length, bytes)...].

#include "client/world.h"
#include "testdata/thing_db_builder.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypePerClass();
        b.addTypePerDrawLayout();
        qor::things::ThingDb built = std::move(b.db);
        built.buildIndex();
        return built;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    if (size < 1)
        return 0;
    World world((data[0] & 1) ? &things() : nullptr);
    std::uint32_t frame = 1;
    std::size_t at = 1;
    while (at + 2 <= size) {
        frame += data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        world.apply(data + at, length, frame);
        world.advancePredictions(frame);
        at += length;
    }
    if (world.fxEvents.size() > World::kMaxFx || world.events.size() > World::kMaxEvents ||
        world.awards.size() > World::kMaxAwards || world.npcs.size() > World::kMaxNpcs ||
        world.trade.shopItems.size() > World::kMaxShopEntries ||
        world.trade.offersA.size() > World::kMaxOffersPerSide ||
        world.trade.offersB.size() > World::kMaxOffersPerSide || world.journal.size() > World::kMaxJournal ||
        world.teams.size() > World::kMaxTeams || world.pending.size() > World::kMaxPending + 1)
        std::abort();
    return 0;
}
