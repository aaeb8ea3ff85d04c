// Feeds arbitrary spell requests and gestures from a client to a small world
// with one player: no crash, no read out of range; a refused request leaves
// the player's mana untouched and nothing queued. The chant then speaks what
// was asked over frames, and the client's own gestures make a chant of their
// own: mana and health stay within their maxima and the chant ends.

#include "server/spells/chants.h"
#include "server/spells/spell_requests.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

qor::things::ThingDb makeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    for (std::uint32_t id : {24u, 27u, 32u, 34u, 43u, 50u, 56u, 60u, 80u, 112u}) {
        qor::things::SpellRecord& s = b.addSpell(id, static_cast<std::uint8_t>(id));
        s.flags = id % 2 ? 0x2000000u : 0x1000020u;
        s.phonemes = {static_cast<qor::things::Phoneme>(id % 9), static_cast<qor::things::Phoneme>(id % 7)};
    }
    return b.parsed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    if (size < 4)
        return 0;
    qor::server::Simulation::Options options;
    options.flags = data[0] & 0x1FF0u;
    qor::server::Simulation sim(things, options);
    qor::server::World& world = *sim.world;
    qor::server::ServerObject* player = world.spawnObject(things, "Hero", 1, 100, 100);
    if (!player)
        std::abort();
    qor::server::PlayerData& p = player->playerData.make();
    p.characterClass = data[1] % 3;
    p.mana = p.maxMana = 100;
    p.spellLevels.fill(static_cast<std::uint8_t>(data[2] % 4));
    player->health = player->maxHealth = 100;
    std::size_t at = 3;
    while (at + 21 <= size) {
        std::array<std::uint32_t, 5> ids{};
        std::memcpy(ids.data(), data + at, 20);
        const std::uint8_t extra = data[at + 20];
        at += 21;
        const std::uint16_t manaBefore = p.mana;
        const bool wasActive = world.spellCasters[player->id].queue.active;
        qor::server::Spells::trySpell(world, *player, ids, extra);
        if (p.mana != manaBefore)
            std::abort();
        qor::server::SpellCaster& state = world.spellCasters[player->id];
        if (!wasActive && state.queue.active && state.queue.count == 0)
            std::abort();
        // Speak the gestures of the remaining bytes, then let the next request in.
        if (state.gestures && at < size)
            things.addGesture(state.gestures, data[at++]);
        if (state.gestures)
            (void)things.spellByGestures(*state.gestures);
        // The chant of the request, then gestures of the client's own.
        const std::uint32_t frames = at < size ? data[at++] % 48u : 0u;
        for (std::uint32_t f = 0; f < frames; ++f) {
            qor::server::Fight ctx = sim.fight(++world.frame);
            qor::server::Spells::chantFrame(ctx);
        }
        if (at < size) {
            qor::server::Fight ctx = sim.fight(world.frame);
            const std::size_t count = data[at++] % 8u;
            p.chant.emplace();
            for (std::size_t i = 0; i < count && at < size; ++i)
                world.seams->spell->addGesture(ctx, *player, data[at++]);
            world.seams->spell->finishChant(ctx, *player);
            if (p.chant || world.spellCasters[player->id].queue.active)
                std::abort();
        }
        if (p.mana > p.maxMana || player->health > player->maxHealth || player->health == 0)
            std::abort();
        if (std::count(world.castingPlayers.begin(), world.castingPlayers.end(), player->id) > 1)
            std::abort();
        if (world.spellCasters[player->id].queuedCount > 5)
            std::abort();
        world.castingPlayers.clear();
        state = {};
    }
    return 0;
}
