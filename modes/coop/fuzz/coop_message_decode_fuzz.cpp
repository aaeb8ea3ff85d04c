// Arbitrary bytes as a co-op message: the header, then every decoder over
// its payload. Nothing may crash or read past the bytes, and a record a
// decoder accepts must encode into a message that decodes to it again
// (its texts cut to their limits).

#include "modes/coop/messages/coop_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace qor::coop;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::span<const std::uint8_t> again(const Bytes& message) {
    const CoopHeader h = decodeHeader(message);
    check(h.valid && h.length + kHeaderSize == message.size());
    return payloadOf(h);
}

std::string cut(const std::string& text, std::size_t limit) {
    return text.substr(0, limit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CoopHeader h = decodeHeader({data, size});
    if (!h.valid)
        return 0;
    check(h.length <= size - kHeaderSize);
    const auto p = payloadOf(h);

    if (const auto d = decodeState(p); d.valid) {
        const Bytes m = encodeState(d.value);
        const auto r = decodeState(again(m));
        check(r.valid && r.value.campaignClass == d.value.campaignClass && r.value.subject == d.value.subject &&
              r.value.isHost == d.value.isHost && r.value.characterHeld == d.value.characterHeld);
    }
    if (const auto d = decodeNotice(p); d.valid) {
        const Bytes m = encodeNotice(d.value.tag, d.value.text);
        const auto r = decodeNotice(again(m));
        check(r.valid && r.value.tag == d.value.tag && r.value.text == cut(d.value.text, kTextLimit));
    }
    if (auto d = decodeRoster(p); d.valid) {
        const Bytes m = encodeRoster(d.value);
        const auto r = decodeRoster(again(m));
        check(r.valid && r.value.size() == std::min(d.value.size(), kRosterLimit));
        for (std::size_t i = 0; i < r.value.size(); ++i) {
            RosterEntry e = d.value[i];
            e.name = cut(e.name, kNameLimit);
            check(r.value[i] == e);
        }
    }
    if (auto d = decodeSceneEvent(p); d.valid) {
        const Bytes m = encodeSceneEvent(d.value);
        const auto r = decodeSceneEvent(again(m));
        d.value.text = cut(d.value.text, kTextLimit);
        check(r.valid && r.value == d.value);
    }
    if (const auto d = decodeChapterEnd(p); d.valid) {
        const auto r = decodeChapterEnd(again(encodeChapterEnd(d.value.chapter, d.value.flag ? 1 : 0)));
        check(r.valid && r.value.chapter == d.value.chapter && r.value.flag == d.value.flag);
    }
    if (const auto d = decodeWaitCount(p); d.valid) {
        const auto r = decodeWaitCount(again(encodeWaitCount(d.value.waiting, d.value.waitedFor)));
        check(r.valid && r.value.waiting == d.value.waiting && r.value.waitedFor == d.value.waitedFor);
    }
    if (const auto d = decodeTalk(p); d.valid) {
        const auto r = decodeTalk(again(encodeTalk(d.value)));
        check(r.valid && r.value.active == d.value.active && r.value.talker == d.value.talker &&
              r.value.listener == d.value.listener && r.value.text == cut(d.value.text, kTextLimit));
    }
    if (decodeSkipWait(p))
        check(decodeSkipWait(again(encodeSkipWait())));
    if (const auto d = decodeCharacterChunk(p); d.valid) {
        check(d.value.offset < d.value.total && d.value.data.size() <= std::size_t{d.value.total} - d.value.offset);
        // A whole file of one piece goes as that piece.
        if (d.value.offset == 0 && d.value.data.size() == d.value.total && d.value.total <= kChunkSize) {
            const auto chunks = encodeCharacterChunks(d.value.data);
            check(chunks.size() == 1);
            const auto r = decodeCharacterChunk(again(chunks[0]));
            check(r.valid && r.value.data == d.value.data);
        }
    }
    if (const auto d = decodePartyCreatures(p); d.valid) {
        check(d.value.size() <= kCreatureLimit);
        const auto r = decodePartyCreatures(again(encodePartyCreatures(d.value.data(), d.value.size())));
        check(r.valid && r.value == d.value);
    }
    return 0;
}
