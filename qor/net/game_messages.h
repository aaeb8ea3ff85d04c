#pragma once

// Every game message beside the connection's: the world, object and player
// reports, the client requests and the messages that travel both ways, the
// sub-coded families and the effect messages. Each record, its encoder, its
// decoder and its size come from the one list of fields in its .def file.

#include "qor/net/connection_messages.h"

#include <cstdint>

namespace qor::net {

// The last two fields of MSG_INFORM "kill feed".
struct KillFeedEnd {
    std::uint16_t value8 = 0;
    std::uint8_t value10 = 0;
    friend bool operator==(const KillFeedEnd&, const KillFeedEnd&) = default;
};
template <class M, class V>
requires std::same_as<std::remove_const_t<M>, KillFeedEnd>
void visitFields(M& m, V&& v) {
    v(m.value8);
    v(m.value10);
}

#define QOR_NET_MESSAGE_BEGIN(Record, code) \
    struct Record {                         \
        static constexpr std::uint8_t kCode = code;
#define QOR_NET_SUBMESSAGE_BEGIN(Record, code, subCode) \
    struct Record {                                     \
        static constexpr std::uint8_t kCode = code;     \
        static constexpr std::uint8_t kSubCode = subCode;
#define QOR_NET_FIELD(type, name) type name{};
#define QOR_NET_MESSAGE_END(Record)                                 \
    friend bool operator==(const Record&, const Record&) = default; \
    }                                                               \
    ;
#include "qor/net/fx_messages.def"
#include "qor/net/report_messages.def"
#include "qor/net/request_messages.def"
#include "qor/net/sub_messages.def"
#undef QOR_NET_MESSAGE_BEGIN
#undef QOR_NET_SUBMESSAGE_BEGIN
#undef QOR_NET_FIELD
#undef QOR_NET_MESSAGE_END

#define QOR_NET_MESSAGE_BEGIN(Record, code)               \
    template <class M, class V>                           \
    requires std::same_as<std::remove_const_t<M>, Record> \
    void visitFields(M& m, V&& v) {                       \
        (void)m;                                          \
        (void)v;
#define QOR_NET_SUBMESSAGE_BEGIN(Record, code, subCode) QOR_NET_MESSAGE_BEGIN(Record, code)
#define QOR_NET_FIELD(type, name) v(m.name);
#define QOR_NET_MESSAGE_END(Record) }
#include "qor/net/fx_messages.def"
#include "qor/net/report_messages.def"
#include "qor/net/request_messages.def"
#include "qor/net/sub_messages.def"
#undef QOR_NET_MESSAGE_BEGIN
#undef QOR_NET_SUBMESSAGE_BEGIN
#undef QOR_NET_FIELD
#undef QOR_NET_MESSAGE_END

} // namespace qor::net
