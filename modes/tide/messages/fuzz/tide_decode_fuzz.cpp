// Random bytes through every decoder of the Tide's messages, as a whole
// message and as each kind's payload: nothing may crash or throw, and what a
// decoder accepts encodes to a message that decodes to the same record (a
// short string past 32 bytes is cut once) and encodes to the same bytes.

#include "modes/tide/messages/tide_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

namespace tide = qor::modes::tide;

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::span<const std::uint8_t> payloadOf(const tide::Bytes& message) {
    const tide::Frame f = tide::readFrame(message);
    check(f.valid && f.payload.size() + 4 == message.size());
    return f.payload;
}

template <typename Read, typename Make>
void roundTrip(std::span<const std::uint8_t> payload, Read read, Make make) {
    const auto first = read(payload);
    if (!first.valid)
        return;
    const tide::Bytes once = make(first);
    const auto again = read(payloadOf(once));
    check(again.valid);
    const tide::Bytes twice = make(again);
    check(twice == once);
    check(read(payloadOf(twice)) == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const tide::Frame frame = tide::readFrame(bytes);
    if (frame.valid)
        check(tide::makeMessage(frame.kind, frame.payload) ==
              tide::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frame.payload.size() + 4)));
    const std::span<const std::uint8_t> payload = frame.valid ? frame.payload : bytes;
    roundTrip(payload, tide::readHudState, [](const tide::HudState& s) { return tide::makeHudState(s); });
    roundTrip(payload, tide::readOffer,
              [](const tide::Offer& o) { return tide::makeOffer(o.level, o.seconds, o.picks); });
    roundTrip(payload, tide::readResults, [](const tide::Results& r) { return tide::makeResults(r); });
    return 0;
}
