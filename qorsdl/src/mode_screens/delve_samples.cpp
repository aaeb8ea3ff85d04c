// The Delving screens' test scenes: fixed samples written into the client
// as the host would send them, for screenshots without a Delving host.
#include "qorsdl/src/mode_screens/delve_screen.h"

#include "modes/delve/client/delve_client.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qorsdl {
namespace {

namespace dm = qor::server::delvemap;

using Rows = std::array<std::vector<std::uint8_t>, 6>;

// Two sets of rooms a level, levels 0 to 5.
Rows roomsA() {
    return {{{0}, {2, 0}, {6, 0, 2}, {0, 3, 1, 2}, {4, 3, 4, 2, 4}, {5}}};
}
Rows roomsB() {
    return {{{0}, {0, 1}, {2, 3, 0}, {1, 0, 2, 0}, {3, 4, 3, 4, 3}, {5}}};
}

dm::MapAct act(std::string biome, Rows rows, std::vector<std::uint8_t> path, std::uint8_t gateOut) {
    dm::MapAct a;
    a.biome = std::move(biome);
    a.rows = std::move(rows);
    a.path = std::move(path);
    a.gateOut = gateOut;
    return a;
}

dm::RunMap sampleRun() {
    dm::RunMap map;
    map.depth = 9;
    map.row = 2;
    map.mystery = 255;
    map.dropped = 0;
    map.acts.push_back(act("Forest", roomsB(), {0, 1, 1, 2, 3, 0}, 1));
    map.current = act("Lava", roomsA(), {0, 1, 1}, 255);
    map.fork.emplace(act("Desert", roomsB(), {}, 255), act("Ice", roomsA(), {}, 255));
    return map;
}

dm::Objective sampleBonus() {
    dm::Objective o;
    o.kind = 3;
    o.state = 0;
    o.done = 1;
    o.total = 3;
    o.secondsLeft = -1;
    o.text = "Break the seals (touch the orb pools)";
    return o;
}

dm::RecordRow record(std::uint16_t depth, std::uint8_t actNumber, std::string date,
                     std::vector<dm::RecordRow::Member> party) {
    dm::RecordRow row;
    row.depth = depth;
    row.act = actNumber;
    row.date = std::move(date);
    row.difficulty = "Adventurer";
    row.party = std::move(party);
    return row;
}

dm::RecordRow::Member member(std::string name, std::uint8_t playerClass) {
    dm::RecordRow::Member m;
    m.name = std::move(name);
    m.playerClass = playerClass;
    return m;
}

std::uint16_t offer(std::uint8_t id, std::uint8_t second) {
    return static_cast<std::uint16_t>(id | second << 8);
}

} // namespace

bool playDelveSample(qor::client::DelveClient& client, std::string_view switchWord) {
    if (switchWord == "--fake-records") {
        client.records = {record(14, 3, "2026-10-11", {member("Rowan", 1), member("Tamsin", 0)}),
                          record(9, 2, "2026-10-10", {member("Bramble", 2)}),
                          record(6, 1, "2026-10-09", {member("Nemo", 0), member("Ivy", 1), member("Quill", 2)})};
        return true;
    }
    if (switchWord == "--fake-delve") {
        client.runMap = sampleRun();
        client.objective = sampleBonus();
        ++client.mapVersion;
        ++client.objectiveVersion;
        return true;
    }
    if (switchWord == "--fake-campfire") {
        client.campfireOffer = {offer(27, 1), offer(43, 2), offer(16, 3), offer(56, 1), offer(60, 4), offer(5, 2)};
        return true;
    }
    if (switchWord == "--fake-blessing") {
        client.altarOffer = {offer(0, 1), offer(5, 0), offer(6, 0)};
        return true;
    }
    return false;
}

} // namespace qorsdl
