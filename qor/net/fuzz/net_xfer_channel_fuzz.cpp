// XferChannel::receive over sequences of messages from a few senders, with
// ticks between them. Input: records of [sender|flags, length lo, length hi, bytes].

#include "qor/net/xfer_channel.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    std::size_t sent = 0;
    XferChannel channel([&](std::uint8_t, std::vector<std::uint8_t> message, bool) { sent += message.size(); });
    channel.send(1, 2, "OUT", std::vector<std::uint8_t>(1500, 7));
    std::uint32_t frame = 1;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t head = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        frame += (head >> 3) * 13u;
        channel.tick(frame);
        if (head & 4)
            channel.cancelPeer(head & 3);
        if (auto done = channel.receive(head & 3, data + at, length, frame))
            if (done->data.empty() || done->data.size() > XferChannel::kMaxSize)
                std::abort();
        at += length;
    }
    return 0;
}
