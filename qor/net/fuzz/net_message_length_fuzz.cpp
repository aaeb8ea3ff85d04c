// messageLength and splitMessages over arbitrary bytes, both directions.

#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    for (Direction direction : {Direction::ServerToClient, Direction::ClientToServer}) {
        const std::uint16_t length = messageLength(data, size, direction);
        if (length != 0 && length != kVariableSize && length > size)
            std::abort();
        const SplitResult split = splitMessages(data, size, direction, [](const std::uint8_t*, std::size_t left) {
            return left > 3 ? std::size_t{3} : std::size_t{0};
        });
        std::size_t total = split.rest.size;
        for (const MessageSpan& m : split.messages) {
            if (m.size == 0 || m.data < data || m.data + m.size > data + size)
                std::abort();
            total += m.size;
        }
        if (total != size)
            std::abort();
        trimToMessageSize(std::vector<std::uint8_t>(data, data + size), direction);
    }
    return 0;
}
