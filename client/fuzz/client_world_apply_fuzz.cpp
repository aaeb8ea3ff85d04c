// World::apply over sequences of messages. Input: [(frame step, length, bytes)...].

#include "client/world.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    World world(nullptr);
    std::uint32_t frame = 1;
    std::size_t at = 0;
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
        world.trade.shopItems.size() > World::kMaxShopEntries || world.trade.offersA.size() > World::kMaxOffersPerSide)
        std::abort();
    return 0;
}
