#pragma once

#include "qor/net/message_codec.h"

#include <cstdint>

namespace qor::net {

// The protocol version a client announces in its join request.
inline constexpr std::uint32_t kProtocolVersion = 0x0001039A;

#define QOR_NET_MESSAGE_BEGIN(Record, code) \
    struct Record {                         \
        static constexpr std::uint8_t kCode = code;
#define QOR_NET_FIELD(type, name) type name{};
#define QOR_NET_MESSAGE_END(Record)                                 \
    friend bool operator==(const Record&, const Record&) = default; \
    }                                                               \
    ;
#include "qor/net/connection_messages.def"
#undef QOR_NET_MESSAGE_BEGIN
#undef QOR_NET_FIELD
#undef QOR_NET_MESSAGE_END

#define QOR_NET_MESSAGE_BEGIN(Record, code)               \
    template <class M, class V>                           \
    requires std::same_as<std::remove_const_t<M>, Record> \
    void visitFields(M& m, V&& v) {                       \
        (void)m;                                          \
        (void)v;
#define QOR_NET_FIELD(type, name) v(m.name);
#define QOR_NET_MESSAGE_END(Record) }
#include "qor/net/connection_messages.def"
#undef QOR_NET_MESSAGE_BEGIN
#undef QOR_NET_FIELD
#undef QOR_NET_MESSAGE_END

} // namespace qor::net
