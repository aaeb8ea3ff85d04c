#pragma once

// A computer player: a protocol client that joins like any other, the body a
// brain acts through, the brain, and the view of the world it is given once
// per input frame of the client.

#include "bot/bot_body.h"
#include "bot/brain.h"
#include "bot/world_view.h"
#include "client/headless_client.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace qor::bot {

struct MapObelisk {
    std::uint16_t extent = 0; // bit 15 cleared
    float x = 0, y = 0;
    std::uint32_t team = 0;
    std::uint8_t givesByStanding = 0;
};

struct MapLift {
    std::uint16_t extent = 0;
    float x = 0, y = 0;
    std::uint8_t present = 1;
};

class Bot {
public:
    std::vector<FlagSpot> lastFlags;
    std::vector<std::uint16_t> orderIds;
    std::vector<std::uint16_t> spareIds;
    bool halted = false;
    qor::client::HeadlessClient client;
    ClientBody body;
    std::unique_ptr<Brain> brain;
    const ItemKinds* itemKinds = nullptr;
    std::int64_t lastInputFrame = -1;
    std::vector<SeenItem> mapItems;
    std::vector<FlagSpot> flagBases;
    std::vector<MapObelisk> mapObelisks;
    std::vector<MapLift> mapLifts;
    std::uint32_t mapSerial = 0;
    std::uint8_t order = 0;
    std::uint16_t orderTarget = 0;
    WorldView view;
    ClassSpellCache spellCache;

    // The brain is taken over only when the client could be made.
    Bot(qor::client::PlayerProfile profile, const qor::things::ThingDb* things, const ItemKinds* kinds,
        std::filesystem::path mapsFolder, std::filesystem::path downloadFolder, std::unique_ptr<Brain>& newBrain);
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Thinks when the client has moved on by an input frame, then steps the
    // client with the owner's millisecond time.
    void step(std::uint32_t now);

private:
    void rebuildMapLists();
};

} // namespace qor::bot
