#include "qorsdl/src/fx/fake_messages.h"

#include "qorsdl/src/fx/effects.h"

#include "qor/net/fx_message.h"

namespace qorsdl {
bool fakeFxMessageBytes(Effects& effects, std::uint32_t frame, const std::vector<std::uint8_t>& bytes) {
    auto message = qor::net::decodeFxMessage(bytes.data(), bytes.size());
    if (!message)
        return false;
    effects.push({frame, std::move(*message)});
    return true;
}

std::vector<std::uint8_t> fxMessageBytes(std::uint8_t code, const std::uint16_t* values, std::size_t count,
                                         const std::uint8_t* bytes, std::size_t byteCount) {
    std::vector<std::uint8_t> out{code};
    out.insert(out.end(), bytes, bytes + byteCount);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(values[i] & 0xFF));
        out.push_back(static_cast<std::uint8_t>(values[i] >> 8));
    }
    return out;
}

bool fakeFxMessage(Effects& effects, std::uint32_t frame, std::uint8_t code,
                   std::initializer_list<std::uint16_t> values, std::uint32_t extra,
                   std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> out = fxMessageBytes(code, values.begin(), values.size(), bytes.begin(), bytes.size());
    if (extra >= 256)
        out.push_back(static_cast<std::uint8_t>(extra & 0xFF));
    return fakeFxMessageBytes(effects, frame, out);
}

bool fakeFxMessageTail(Effects& effects, std::uint32_t frame, std::uint8_t code,
                       std::initializer_list<std::uint16_t> values, std::initializer_list<std::uint8_t> tail) {
    std::vector<std::uint8_t> out = fxMessageBytes(code, values.begin(), values.size(), nullptr, 0);
    out.insert(out.end(), tail.begin(), tail.end());
    return fakeFxMessageBytes(effects, frame, out);
}

} // namespace qorsdl
