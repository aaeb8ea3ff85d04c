// The decoders of the Delving mode's messages: every field is checked
// against the bytes received, and a message that fails anywhere is refused
// whole.

#include "modes/delve/messages/delve_messages.h"

namespace qor::server::delvemap {

namespace {

// A cursor over a payload; every read fails once the bytes run out.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    std::size_t left() const { return bytes.size() - at; }
    bool u8(std::uint8_t& v) {
        if (left() < 1)
            return false;
        v = bytes[at++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (left() < 2)
            return false;
        v = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return true;
    }
    bool counted(std::span<const std::uint8_t>& v) {
        const auto read = readCounted(bytes, at);
        if (read)
            v = *read;
        return read.has_value();
    }
    bool text(std::string& v) {
        std::span<const std::uint8_t> s;
        if (!counted(s))
            return false;
        v.assign(s.begin(), s.end());
        return true;
    }
    bool list(std::vector<std::uint8_t>& v) {
        std::span<const std::uint8_t> s;
        if (!counted(s))
            return false;
        v.assign(s.begin(), s.end());
        return true;
    }
    bool act(MapAct& v) {
        const auto read = readMapAct(bytes, at);
        if (read)
            v = std::move(*read);
        return read.has_value();
    }
};

std::optional<std::vector<std::uint16_t>> readPairs(std::span<const std::uint8_t> payload, bool blessings) {
    if (payload.empty())
        return std::nullopt;
    const std::size_t n = payload[0];
    if (payload.size() < 1 + 2 * n)
        return std::nullopt;
    std::vector<std::uint16_t> pairs;
    pairs.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t first = payload[1 + 2 * i];
        if (blessings && first >= kBlessingCount)
            return std::nullopt;
        pairs.push_back(static_cast<std::uint16_t>(first | payload[2 + 2 * i] << 8));
    }
    return pairs;
}

} // namespace

std::optional<std::span<const std::uint8_t>> readCounted(std::span<const std::uint8_t> payload, std::size_t& offset) {
    if (offset >= payload.size())
        return std::nullopt;
    const std::size_t n = payload[offset];
    if (payload.size() - offset - 1 < n)
        return std::nullopt;
    const std::span<const std::uint8_t> bytes = payload.subspan(offset + 1, n);
    offset += 1 + n;
    return bytes;
}

std::optional<MapAct> readMapAct(std::span<const std::uint8_t> payload, std::size_t& offset) {
    Reader r{payload, offset};
    MapAct act;
    if (!r.text(act.biome))
        return std::nullopt;
    for (std::vector<std::uint8_t>& row : act.rows)
        if (!r.list(row))
            return std::nullopt;
    if (!r.list(act.path) || !r.u8(act.gateOut))
        return std::nullopt;
    offset = r.at;
    return act;
}

std::optional<Envelope> readMessage(std::span<const std::uint8_t> message) {
    if (message.size() < 4 || message[0] != kCode)
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(message[2] | message[3] << 8);
    if (message.size() - 4 < n)
        return std::nullopt;
    return Envelope{message[1], message.subspan(4, n)};
}

std::optional<RunMap> readRunMap(std::span<const std::uint8_t> payload) {
    if (payload.size() <= 4)
        return std::nullopt;
    Reader r{payload};
    RunMap map;
    std::uint8_t count = 0;
    if (!r.u16(map.depth) || !r.u8(map.row) || !r.u8(map.mystery) || !r.u8(count))
        return std::nullopt;
    map.acts.resize(count);
    for (MapAct& act : map.acts)
        if (!r.act(act))
            return std::nullopt;
    std::uint8_t forked = 0;
    if (!r.act(map.current) || !r.u8(forked))
        return std::nullopt;
    if (forked != 0) {
        std::pair<MapAct, MapAct> fork;
        if (!r.act(fork.first) || !r.act(fork.second))
            return std::nullopt;
        map.fork = std::move(fork);
    }
    if (r.left() >= 2)
        r.u16(map.dropped);
    return map;
}

std::optional<std::vector<std::uint16_t>> readOffer(std::span<const std::uint8_t> payload) {
    return readPairs(payload, false);
}

std::optional<std::vector<std::uint16_t>> readAltarOffer(std::span<const std::uint8_t> payload) {
    return readPairs(payload, true);
}

std::optional<Objective> readObjective(std::span<const std::uint8_t> payload) {
    if (payload.size() < 9 || payload.size() < 9u + payload[8])
        return std::nullopt;
    Reader r{payload};
    Objective o;
    std::uint16_t seconds = 0;
    r.u8(o.kind);
    r.u8(o.state);
    r.u16(o.done);
    r.u16(o.total);
    r.u16(seconds);
    o.secondsLeft = static_cast<std::int16_t>(seconds);
    r.text(o.text);
    return o;
}

std::optional<std::vector<RecordRow>> readRecords(std::span<const std::uint8_t> payload) {
    Reader r{payload};
    std::uint8_t count = 0;
    if (!r.u8(count))
        return std::nullopt;
    std::vector<RecordRow> rows(count);
    for (RecordRow& row : rows) {
        std::uint8_t members = 0;
        if (!r.u16(row.depth) || !r.u8(row.act) || !r.text(row.date) || !r.text(row.difficulty) || !r.u8(members))
            return std::nullopt;
        row.party.resize(members);
        for (RecordRow::Member& m : row.party)
            if (!r.text(m.name) || !r.u8(m.playerClass))
                return std::nullopt;
    }
    return rows;
}

} // namespace qor::server::delvemap
