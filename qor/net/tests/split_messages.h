#pragma once

// Back-to-back messages split by the message table, for tests and
// benchmarks that read what a peer sent: the program's own readers take
// their messages one by one as they handle them.

#include "qor/net/message_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qor::net {

struct MessageSpan {
    const std::uint8_t* data;
    std::size_t size;
};

struct SplitResult {
    std::vector<MessageSpan> messages;
    MessageSpan rest;
};

// Length of the update stream at the start of the given bytes (0: none).
using StreamLengthFn = std::function<std::size_t(const std::uint8_t*, std::size_t)>;

// Splits back-to-back messages; stops at the first incomplete or unknown one.
inline SplitResult splitMessages(const std::uint8_t* data, std::size_t size, Direction direction,
                                 const StreamLengthFn& streamLength = {}) {
    SplitResult result;
    std::size_t offset = 0;
    while (offset < size) {
        const std::uint8_t* p = data + offset;
        const std::size_t left = size - offset;
        std::size_t length = messageLength(p, left, direction);
        if (length == kVariableSize) {
            if (!streamLength)
                break;
            length = streamLength(p, left);
        }
        if (length == 0 || length > left)
            break;
        result.messages.push_back({p, length});
        offset += length;
    }
    result.rest = {data == nullptr ? nullptr : data + offset, size - offset};
    return result;
}

} // namespace qor::net
