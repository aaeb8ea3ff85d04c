#include "qor/net/fx_message.h"

#include "qor/core/format_error.h"
#include "qor/net/message_table.h"

#include <array>
#include <utility>

namespace qor::net {

namespace {

constexpr std::uint8_t kFirstFx = 0x7C;
constexpr std::uint8_t kLastFx = 0xA3;
constexpr std::uint8_t kGauntlet = 0xF0;

using Decoder = FxMessage (*)(ByteReader&);

template <std::size_t... I>
constexpr std::array<Decoder, sizeof...(I)> makeDecoders(std::index_sequence<I...>) {
    return {+[](ByteReader& r) -> FxMessage {
        return FxMessage(std::in_place_index<I>, decode<std::variant_alternative_t<I, FxMessage>>(r));
    }...};
}

constexpr auto kDecoders = makeDecoders(std::make_index_sequence<std::variant_size_v<FxMessage>>{});

template <std::size_t... I>
constexpr std::array<std::size_t, sizeof...(I)> makeSizes(std::index_sequence<I...>) {
    return {encodedSize(std::variant_alternative_t<I, FxMessage>{})...};
}

} // namespace

std::optional<FxMessage> decodeFxMessage(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    const std::uint8_t code = data[0];
    std::size_t index = 0;
    std::size_t header = 1;
    if (code >= kFirstFx && code <= kLastFx) {
        index = code - kFirstFx;
    } else if (code == kGauntlet && size >= 2) {
        header = 2;
        switch (data[1]) {
            case 16:
                index = 40;
                break;
            case 25:
                index = 41;
                break;
            case 26:
                index = 42;
                break;
            default:
                return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    static const auto sizes = makeSizes(std::make_index_sequence<std::variant_size_v<FxMessage>>{});
    const std::size_t whole = sizes[index];
    if (size < whole)
        return std::nullopt;
    try {
        ByteReader r(data + header, whole - header, messageInfo(code).name);
        return kDecoders[index](r);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

std::vector<std::uint8_t> encodeFxMessage(const FxMessage& message) {
    return std::visit([](const auto& m) { return encodeToBytes(m); }, message);
}

} // namespace qor::net
