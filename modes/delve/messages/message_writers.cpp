// The encoders of the Delving mode's messages.

#include "modes/delve/messages/delve_messages.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace qor::server::delvemap {

namespace {

constexpr std::size_t kMaxCounted = 255;
constexpr std::size_t kEnvelope = 4;
// A records chunk's payload: the message's limit less the envelope.
constexpr std::size_t kMaxChunk = kMaxMessage - kEnvelope;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A text of at most 255 bytes, cut before a UTF-8 character that would not
// fit whole (a character is at most four bytes, so at most three are given
// back, whatever the bytes are).
void putText(std::vector<std::uint8_t>& out, std::string_view text) {
    std::size_t n = text.size();
    if (n > kMaxCounted) {
        n = kMaxCounted;
        for (int back = 0; back < 3 && n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80; ++back)
            --n;
    }
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void putList(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& list) {
    const std::size_t n = std::min(list.size(), kMaxCounted);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<std::uint8_t> offerMessage(MessageKind kind, std::span<const std::uint16_t> offer) {
    const std::size_t n = std::min(offer.size(), kMaxCounted);
    std::vector<std::uint8_t> payload;
    payload.reserve(1 + 2 * n);
    payload.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        putU16(payload, offer[i]);
    return message(kind, payload);
}

std::vector<std::uint8_t> oneByte(MessageKind kind, std::uint8_t value) {
    return message(kind, std::span<const std::uint8_t>(&value, 1));
}

std::vector<std::uint8_t> encodeRow(const RecordRow& row, std::size_t members) {
    std::vector<std::uint8_t> out;
    putU16(out, row.depth);
    out.push_back(row.act);
    putText(out, row.date);
    putText(out, row.difficulty);
    out.push_back(static_cast<std::uint8_t>(members));
    for (std::size_t i = 0; i < members; ++i) {
        putText(out, row.party[i].name);
        out.push_back(row.party[i].playerClass);
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> message(MessageKind kind, std::span<const std::uint8_t> payload) {
    if (payload.size() > 0xFFFF)
        throw std::invalid_argument("delve message: a payload of more than 65535 bytes");
    std::vector<std::uint8_t> out;
    out.reserve(kEnvelope + payload.size());
    out.push_back(kCode);
    out.push_back(static_cast<std::uint8_t>(kind));
    putU16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> resetMessage() {
    return message(MessageKind::Reset, {});
}

std::vector<std::uint8_t> anyClassItemsMessage(std::uint8_t on) {
    return oneByte(MessageKind::AnyClassItems, on);
}

void writeMapAct(std::vector<std::uint8_t>& out, const MapAct& act) {
    putText(out, act.biome);
    for (const std::vector<std::uint8_t>& row : act.rows)
        putList(out, row);
    putList(out, act.path);
    out.push_back(act.gateOut);
}

std::vector<std::uint8_t> runMapMessage(const RunMap& map) {
    std::vector<std::uint8_t> tail;
    writeMapAct(tail, map.current);
    tail.push_back(map.fork ? 1 : 0);
    if (map.fork) {
        writeMapAct(tail, map.fork->first);
        writeMapAct(tail, map.fork->second);
    }
    // The newest acts behind are kept; the oldest leave first, past 255 and
    // then while the message would pass its limit.
    std::size_t first = map.acts.size() > kMaxCounted ? map.acts.size() - kMaxCounted : 0;
    std::vector<std::vector<std::uint8_t>> acts;
    acts.reserve(map.acts.size() - first);
    std::size_t size = kEnvelope + 5 + tail.size();
    for (std::size_t i = first; i < map.acts.size(); ++i) {
        acts.emplace_back();
        writeMapAct(acts.back(), map.acts[i]);
        size += acts.back().size();
    }
    std::size_t kept = 0; // the first of acts still in the message
    const auto leftOut = [&] { return first + kept + map.dropped; };
    while (kept < acts.size() && size + (leftOut() != 0 ? 2 : 0) > kMaxMessage) {
        size -= acts[kept].size();
        ++kept;
    }
    std::vector<std::uint8_t> payload;
    payload.reserve(size);
    putU16(payload, map.depth);
    payload.push_back(map.row);
    payload.push_back(map.mystery);
    payload.push_back(static_cast<std::uint8_t>(acts.size() - kept));
    for (std::size_t i = kept; i < acts.size(); ++i)
        payload.insert(payload.end(), acts[i].begin(), acts[i].end());
    payload.insert(payload.end(), tail.begin(), tail.end());
    const std::size_t dropped = std::min<std::size_t>(leftOut(), 0xFFFF);
    if (dropped != 0)
        putU16(payload, static_cast<std::uint16_t>(dropped));
    return message(MessageKind::RunMap, payload);
}

std::vector<std::uint8_t> campfireOfferMessage(std::span<const std::uint16_t> offer) {
    return offerMessage(MessageKind::CampfireOffer, offer);
}

std::vector<std::uint8_t> altarOfferMessage(std::span<const std::uint16_t> offer) {
    return offerMessage(MessageKind::AltarOffer, offer);
}

std::vector<std::uint8_t> campfireChoiceMessage(std::uint8_t spell) {
    return oneByte(MessageKind::CampfireChoice, spell);
}

std::vector<std::uint8_t> altarChoiceMessage(std::uint8_t blessing) {
    return oneByte(MessageKind::AltarChoice, blessing);
}

std::vector<std::uint8_t> objectiveMessage(const Objective& o) {
    std::vector<std::uint8_t> payload;
    payload.push_back(o.kind);
    payload.push_back(o.state);
    putU16(payload, o.done);
    putU16(payload, o.total);
    putU16(payload, static_cast<std::uint16_t>(o.secondsLeft));
    putText(payload, o.text);
    return message(MessageKind::Objective, payload);
}

std::vector<std::vector<std::uint8_t>> recordsMessages(std::span<const RecordRow> rows, std::size_t count) {
    const std::size_t n = std::min({rows.size(), count, kMaxSentRows});
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> chunk{0};
    const auto send = [&] {
        out.push_back(message(out.empty() ? MessageKind::Records : MessageKind::MoreRecords, chunk));
        chunk.assign(1, 0);
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t members = std::min(rows[i].party.size(), kMaxSentMembers);
        std::vector<std::uint8_t> row = encodeRow(rows[i], members);
        while (row.size() + 1 > kMaxChunk && members > 0)
            row = encodeRow(rows[i], --members);
        if (chunk.size() + row.size() > kMaxChunk)
            send();
        chunk.insert(chunk.end(), row.begin(), row.end());
        ++chunk[0];
    }
    send();
    return out;
}

} // namespace qor::server::delvemap
