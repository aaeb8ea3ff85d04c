#include "modes/coop/messages/coop_messages.h"

#include <algorithm>

namespace qor::coop {

Bytes encodeState(const CoopState& state) {
    Bytes p;
    p.push_back(state.campaignClass);
    p.push_back(state.partySize);
    p.push_back(static_cast<std::uint8_t>((state.isHost ? 1 : 0) | (state.characterHeld ? 2 : 0)));
    putU16(p, state.subject);
    return frameMessage(kState, p);
}

Bytes encodeNotice(std::uint8_t tag, std::string_view text) {
    Bytes p{tag};
    putShortText(p, text, kTextLimit);
    return frameMessage(kNotice, p);
}

Bytes encodeRoster(const std::vector<RosterEntry>& roster) {
    const std::size_t count = std::min(roster.size(), kRosterLimit);
    Bytes p{static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        const RosterEntry& e = roster[i];
        putU16(p, e.unit);
        p.push_back(e.playerClass);
        p.push_back(e.level);
        p.push_back(e.bits);
        putU16(p, 0);
        putShortText(p, e.name, kNameLimit);
    }
    return frameMessage(kRoster, p);
}

Bytes encodeSceneEvent(const CinematicEvent& event) {
    Bytes p{event.event, event.arg};
    putU16(p, event.value);
    putU16(p, event.subject);
    putShortText(p, event.text, kTextLimit);
    return frameMessage(kSceneEvent, p);
}

Bytes encodeChapterEnd(std::uint8_t chapter, std::uint8_t flag) {
    const Bytes p{chapter, flag};
    return frameMessage(kChapterEnd, p);
}

Bytes encodeChapterDone() {
    return frameMessage(kChapterDone, {});
}

Bytes encodeWaitCount(std::uint8_t waiting, std::uint8_t waitedFor) {
    const Bytes p{waiting, waitedFor};
    return frameMessage(kWaitCount, p);
}

Bytes encodeTalk(const Talk& talk) {
    Bytes p{static_cast<std::uint8_t>(talk.active ? 1 : 0)};
    putU16(p, talk.talker);
    putU16(p, talk.listener);
    putShortText(p, talk.text, kTextLimit);
    return frameMessage(kTalk, p);
}

Bytes encodeSkipWait(std::uint8_t value) {
    const Bytes p{value};
    return frameMessage(kSkipWait, p);
}

std::vector<Bytes> encodeCharacterChunks(std::span<const std::uint8_t> file) {
    std::vector<Bytes> out;
    if (file.empty() || file.size() > kMaxCharacterFile)
        return out;
    for (std::size_t offset = 0; offset < file.size(); offset += kChunkSize) {
        const std::size_t n = std::min(kChunkSize, file.size() - offset);
        Bytes p;
        p.reserve(4 + n);
        putU16(p, static_cast<std::uint16_t>(file.size()));
        putU16(p, static_cast<std::uint16_t>(offset));
        p.insert(p.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                 file.begin() + static_cast<std::ptrdiff_t>(offset + n));
        out.push_back(frameMessage(kCharacterChunk, p));
    }
    return out;
}

Bytes encodePartyCreatures(const std::uint16_t* ids, std::size_t count) {
    const std::size_t n = ids ? std::min(count, kCreatureLimit) : 0;
    Bytes p{static_cast<std::uint8_t>(n)};
    for (std::size_t i = 0; i < n; ++i)
        putU16(p, ids[i]);
    return frameMessage(kPartyCreatures, p);
}

Decoded<CoopState> decodeState(std::span<const std::uint8_t> payload) {
    Decoded<CoopState> d;
    PayloadReader r(payload);
    CoopState& s = d.value;
    s.campaignClass = r.u8();
    s.partySize = r.u8();
    const std::uint8_t bits = r.u8();
    s.isHost = (bits & 1) != 0;
    s.characterHeld = (bits & 2) != 0;
    s.subject = r.u16();
    d.valid = r.valid && s.campaignClass <= 2;
    return d;
}

Decoded<Notice> decodeNotice(std::span<const std::uint8_t> payload) {
    Decoded<Notice> d;
    PayloadReader r(payload);
    d.value.tag = r.u8();
    d.value.text = readShortText(r);
    d.valid = r.valid && d.value.tag >= 1 && d.value.tag <= 4;
    return d;
}

Decoded<std::vector<RosterEntry>> decodeRoster(std::span<const std::uint8_t> payload) {
    Decoded<std::vector<RosterEntry>> d;
    PayloadReader r(payload);
    const std::size_t count = r.u8();
    for (std::size_t i = 0; i < count && r.valid; ++i) {
        RosterEntry e;
        e.unit = r.u16();
        e.playerClass = r.u8();
        e.level = r.u8();
        e.bits = r.u8();
        r.u16();
        e.name = readShortText(r);
        d.value.push_back(std::move(e));
    }
    d.valid = r.valid;
    if (!d.valid)
        d.value.clear();
    return d;
}

Decoded<CinematicEvent> decodeSceneEvent(std::span<const std::uint8_t> payload) {
    Decoded<CinematicEvent> d;
    PayloadReader r(payload);
    CinematicEvent& e = d.value;
    e.event = r.u8();
    e.arg = r.u8();
    e.value = r.u16();
    e.subject = r.u16();
    e.text = readShortText(r);
    d.valid = r.valid && e.event >= 1 && e.event <= 9;
    return d;
}

Decoded<ChapterEnd> decodeChapterEnd(std::span<const std::uint8_t> payload) {
    Decoded<ChapterEnd> d;
    PayloadReader r(payload);
    d.value.chapter = r.u8();
    d.value.flag = r.u8() != 0;
    d.valid = r.valid;
    return d;
}

Decoded<WaitCount> decodeWaitCount(std::span<const std::uint8_t> payload) {
    Decoded<WaitCount> d;
    PayloadReader r(payload);
    d.value.waiting = r.u8();
    d.value.waitedFor = r.u8();
    d.valid = r.valid;
    return d;
}

Decoded<Talk> decodeTalk(std::span<const std::uint8_t> payload) {
    Decoded<Talk> d;
    PayloadReader r(payload);
    d.value.active = r.u8() != 0;
    d.value.talker = r.u16();
    d.value.listener = r.u16();
    d.value.text = readShortText(r);
    d.valid = r.valid;
    return d;
}

bool decodeSkipWait(std::span<const std::uint8_t> payload) {
    return !payload.empty() && payload[0] == 1;
}

Decoded<CharacterChunk> decodeCharacterChunk(std::span<const std::uint8_t> payload) {
    Decoded<CharacterChunk> d;
    PayloadReader r(payload);
    CharacterChunk& c = d.value;
    c.total = r.u16();
    c.offset = r.u16();
    if (!r.valid || c.offset >= c.total || static_cast<std::size_t>(c.total - c.offset) < r.left())
        return d;
    const auto data = r.rest();
    c.data.assign(data.begin(), data.end());
    d.valid = true;
    return d;
}

Decoded<std::vector<std::uint16_t>> decodePartyCreatures(std::span<const std::uint8_t> payload) {
    Decoded<std::vector<std::uint16_t>> d;
    PayloadReader r(payload);
    const std::size_t count = r.u8();
    if (!r.valid || count > kCreatureLimit)
        return d;
    for (std::size_t i = 0; i < count; ++i)
        d.value.push_back(r.u16());
    if (!r.valid) {
        d.value.clear();
        return d;
    }
    std::sort(d.value.begin(), d.value.end());
    d.valid = true;
    return d;
}

} // namespace qor::coop
