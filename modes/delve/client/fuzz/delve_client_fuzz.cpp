// Random sequences of Delving messages through a DelveClient's handler on a
// real protocol client, with the player's choices between them: nothing may
// crash, the board never passes its hundred rows, an altar offer only holds
// blessings, and a handler left behind by a destroyed client does nothing.
// Input: (length, bytes...) records; a record's first byte, when below 0xF0,
// picks a choice instead of a message.

#include "modes/delve/client/delve_client.h"

#include "client/headless_client.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    auto delve = std::make_unique<DelveClient>(client);
    std::size_t sent = 0;
    client.messageTap = [&sent](bool outgoing, std::span<const std::uint8_t> m) {
        if (outgoing) {
            check(m.size() == 5 && m[0] == 0xF4 && (m[1] == 5 || m[1] == 8));
            ++sent;
        }
    };
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* record = data + at + 1;
        at += 1 + length;
        if (length >= 2 && record[0] < 0xF0) {
            if (record[0] & 1)
                delve->chooseBlessing(record[1]);
            else
                delve->chooseSpell(record[1]);
            if (record[0] == 0x42)
                delve.reset();
            if (!delve)
                delve = std::make_unique<DelveClient>(client);
            continue;
        }
        std::vector<std::uint8_t> message(record, record + length);
        if (!message.empty())
            message[0] = 0xF4;
        else
            message.push_back(0xF4);
        client.modeHandlers.at(0xF4)(message);
        check(delve->records.size() <= DelveClient::kMaxRecords);
        for (std::uint16_t pair : delve->altarOffer)
            check((pair & 0xFF) < 8);
    }
    // A handler outliving its client: its token is gone.
    const bool items = client.anyClassItems;
    auto handler = client.modeHandlers.at(0xF4);
    delve.reset();
    const std::uint8_t on[] = {0xF4, 2, 1, 0, static_cast<std::uint8_t>(items ? 0 : 1)};
    handler(on);
    check(client.anyClassItems == items);
    (void)sent;
    return 0;
}
