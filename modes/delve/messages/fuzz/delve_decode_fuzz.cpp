// Random bytes through every decoder of the Delving mode's messages, as a
// whole message and as each kind's payload: nothing may crash or throw, and
// whatever a decoder accepts encodes again within the limits and decodes to
// the same (a run map's acts behind may be left out to fit, counted as
// dropped).

#include "modes/delve/messages/delve_messages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

namespace dm = qor::server::delvemap;
using Bytes = std::vector<std::uint8_t>;

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::span<const std::uint8_t> payloadOf(const Bytes& message) {
    const auto e = dm::readMessage(message);
    check(e.has_value() && e->payload.size() + 4 == message.size());
    return e->payload;
}

void runMap(std::span<const std::uint8_t> payload) {
    const auto map = dm::readRunMap(payload);
    if (!map)
        return;
    const Bytes m = dm::runMapMessage(*map);
    const auto back = dm::readRunMap(payloadOf(m));
    check(back.has_value());
    check(back->depth == map->depth && back->row == map->row && back->mystery == map->mystery);
    check(back->current == map->current && back->fork == map->fork);
    // The newest acts behind are the ones kept, and every act is kept or counted.
    check(back->acts.size() <= map->acts.size());
    for (std::size_t i = 0; i < back->acts.size(); ++i)
        check(back->acts[back->acts.size() - 1 - i] == map->acts[map->acts.size() - 1 - i]);
    const std::size_t left = map->acts.size() - back->acts.size() + map->dropped;
    check(back->dropped == (left > 0xFFFF ? 0xFFFF : left));
    check(m.size() <= dm::kMaxMessage || back->acts.empty());
}

void offers(std::span<const std::uint8_t> payload) {
    if (const auto offer = dm::readOffer(payload)) {
        const Bytes m = dm::campfireOfferMessage(*offer);
        check(m.size() <= 4 + 511);
        check(dm::readOffer(payloadOf(m)) == offer);
    }
    if (const auto offer = dm::readAltarOffer(payload)) {
        check(dm::readOffer(payload) == offer);
        for (std::uint16_t pair : *offer)
            check((pair & 0xFF) < dm::kBlessingCount);
        check(dm::readAltarOffer(payloadOf(dm::altarOfferMessage(*offer))) == offer);
    }
}

void objective(std::span<const std::uint8_t> payload) {
    const auto o = dm::readObjective(payload);
    if (!o)
        return;
    const Bytes m = dm::objectiveMessage(*o);
    check(m.size() <= 4 + 264);
    check(dm::readObjective(payloadOf(m)) == o);
}

void records(std::span<const std::uint8_t> payload) {
    const auto rows = dm::readRecords(payload);
    if (!rows)
        return;
    const auto messages = dm::recordsMessages(*rows, rows->size());
    check(!messages.empty());
    std::size_t sent = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        check(messages[i].size() <= dm::kMaxMessage);
        check(messages[i][1] == (i == 0 ? 6 : 10));
        const auto chunk = dm::readRecords(payloadOf(messages[i]));
        check(chunk.has_value());
        for (const dm::RecordRow& r : *chunk) {
            const dm::RecordRow& was = (*rows)[sent++];
            check(r.depth == was.depth && r.act == was.act && r.date == was.date && r.difficulty == was.difficulty);
            check(r.party.size() <= dm::kMaxSentMembers && r.party.size() <= was.party.size());
            for (std::size_t k = 0; k < r.party.size(); ++k)
                check(r.party[k] == was.party[k]);
        }
    }
    check(sent == (rows->size() < dm::kMaxSentRows ? rows->size() : dm::kMaxSentRows));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto e = dm::readMessage(bytes))
        check(e->payload.size() + 4 <= size);
    runMap(bytes);
    offers(bytes);
    objective(bytes);
    records(bytes);
    std::size_t at = 0;
    if (const auto act = dm::readMapAct(bytes, at)) {
        Bytes again;
        dm::writeMapAct(again, *act);
        check(again.size() == at && std::equal(again.begin(), again.end(), bytes.begin()));
    }
    return 0;
}
