#pragma once

// The whole catalogue of message records, for the tests and the fuzz target
// that walk every kind: dispatch by code and sub-code, table checks.

#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"

#include <cstdint>

namespace qor::net {

// Calls f.template operator()<Record>() once per record type of every message
// and sub-message, in the order of the field lists.
template <class F>
void forEachMessageType(F&& f) {
#define QOR_NET_MESSAGE_BEGIN(Record, code) f.template operator()<Record>();
#define QOR_NET_SUBMESSAGE_BEGIN(Record, code, subCode) f.template operator()<Record>();
#define QOR_NET_FIELD(type, name)
#define QOR_NET_MESSAGE_END(Record)
#include "qor/net/connection_messages.def"
#include "qor/net/fx_messages.def"
#include "qor/net/report_messages.def"
#include "qor/net/request_messages.def"
#include "qor/net/sub_messages.def"
#undef QOR_NET_MESSAGE_BEGIN
#undef QOR_NET_SUBMESSAGE_BEGIN
#undef QOR_NET_FIELD
#undef QOR_NET_MESSAGE_END
}

// The sub-code of a record, or -1 for a message without one.
template <MessageRecord M>
constexpr int subCodeOf() {
    if constexpr (requires { M::kSubCode; })
        return M::kSubCode;
    else
        return -1;
}

// Calls f.template operator()<Record>() for the record of the message whose
// code (and, for the sub-coded families, sub-code) is given; returns whether
// there is one. The extension codes 0xF2 to 0xF8 have none.
template <class F>
bool withMessageType(std::uint8_t code, std::uint8_t subCode, F&& f) {
    bool found = false;
    forEachMessageType([&]<class M>() {
        if (found || M::kCode != code)
            return;
        constexpr int sub = subCodeOf<M>();
        if (sub >= 0 && sub != subCode)
            return;
        found = true;
        f.template operator()<M>();
    });
    return found;
}

// The fewest bytes its decoder accepts behind the code (and sub-code) byte:
// fixed fields only, no trailing fields, an empty tail.
template <MessageRecord M>
std::size_t minimumFieldSize() {
    M message{};
    std::size_t size = 0;
    visitFields(message, [&](const auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (!codec_detail::IsTrailing<T>::value && !codec_detail::IsIfWhole<T>::value &&
                      !std::is_same_v<T, Tail>)
            size += codec_detail::wireSize(field);
    });
    return size;
}

} // namespace qor::net
