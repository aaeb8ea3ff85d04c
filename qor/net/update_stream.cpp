#include "qor/net/update_stream.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qor::net {

namespace {

// The walk both sides make: from the id's low byte (0 and 255 start at 1)
// upwards, from 254 back to 1, until the start comes round again.
template <class Stop>
std::optional<std::uint8_t> walkAliases(std::uint16_t id, Stop&& stop) {
    int start = id & 0xFF;
    if (start == 0 || start == 255)
        start = 1;
    int slot = start;
    do {
        if (auto result = stop(static_cast<std::uint8_t>(slot)))
            return result;
        if (++slot == 255)
            slot = 1;
    } while (slot != start);
    return std::nullopt;
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putAlias(std::vector<std::uint8_t>& out, const StreamEntry& e, const AliasTable& aliases, std::uint32_t frame) {
    if (auto slot = findAlias(aliases, e.id, e.type, frame)) {
        out.push_back(*slot);
    } else {
        out.push_back(kNoAlias);
        putU16(out, e.id);
        putU16(out, e.type);
    }
}

void putState(std::vector<std::uint8_t>& out, const StreamEntry& e) {
    const bool extra = e.extra != 0xFF;
    out.push_back(static_cast<std::uint8_t>(extra ? (e.state | 0x80) : (e.state & 0x7F)));
    if (extra)
        out.push_back(e.extra);
}

// Bounds-checked cursor over the stream; a read past the end names the
// offset of the first missing byte.
class StreamCursor {
public:
    StreamCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t position() const { return at_; }
    bool atEnd() const { return at_ == size_; }

    std::uint8_t u8() {
        need(1);
        return data_[at_++];
    }
    std::uint8_t peek() {
        need(1);
        return data_[at_];
    }
    std::uint16_t u16() {
        need(2);
        const auto v = static_cast<std::uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }

private:
    void need(std::size_t n) const {
        if (size_ - at_ < n)
            throw FormatError("update stream: truncated at offset " + std::to_string(size_));
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void readIds(StreamCursor& in, StreamRecord& record, AliasTable& aliases, std::uint32_t frame, std::uint32_t expiry,
             std::vector<AliasAssignment>& assignments) {
    record.id = in.u16();
    record.type = in.u16();
    record.explicitIds = true;
    record.slot = kNoAlias;
    if (auto slot = findOrFreeAlias(aliases, record.id, record.type, frame)) {
        aliases[*slot] = {record.id, record.type, expiry};
        assignments.push_back({*slot, record.id, record.type, expiry});
        record.slot = *slot;
    }
}

void readAlias(StreamCursor& in, std::uint8_t slot, StreamRecord& record, AliasTable& aliases, std::uint32_t frame,
               std::uint32_t expiry, std::vector<AliasAssignment>& assignments) {
    if (slot == kNoAlias) {
        readIds(in, record, aliases, frame, expiry, assignments);
    } else {
        record.slot = slot;
        record.id = aliases[slot].id;
        record.type = aliases[slot].type;
    }
}

void readState(StreamCursor& in, StreamRecord& record) {
    record.hasState = true;
    record.state = in.u8();
    record.hasExtra = (record.state & 0x80) != 0;
    if (record.hasExtra)
        record.extra = in.u8();
}

bool outside(std::int32_t v) {
    return v < 0 || v > kStreamPositionLimit;
}

} // namespace

std::optional<std::uint8_t> findAlias(const AliasTable& table, std::uint16_t id, std::uint16_t type,
                                      std::uint32_t frame) {
    std::optional<std::uint8_t> found;
    walkAliases(id, [&](std::uint8_t slot) -> std::optional<std::uint8_t> {
        const AliasEntry& e = table[slot];
        if (e.id != id || e.type != type)
            return std::nullopt;
        found = e.expiry >= frame ? std::optional<std::uint8_t>(slot) : std::nullopt;
        return slot; // decided either way
    });
    return found;
}

std::optional<std::uint8_t> findOrFreeAlias(const AliasTable& table, std::uint16_t id, std::uint16_t type,
                                            std::uint32_t frame) {
    return walkAliases(id, [&](std::uint8_t slot) -> std::optional<std::uint8_t> {
        const AliasEntry& e = table[slot];
        if ((e.id == id && e.type == type) || e.expiry < frame)
            return slot;
        return std::nullopt;
    });
}

void writeUpdateStream(std::vector<std::uint8_t>& out, const StreamEntry& header, std::span<const StreamEntry> entries,
                       const AliasTable& aliases, std::uint32_t frame, std::size_t budget, std::vector<bool>& sent,
                       std::vector<bool>& scratch) {
    const std::size_t start = out.size();
    sent.assign(entries.size(), false);
    scratch.assign(entries.size(), false);

    out.push_back(kUpdateStreamCode);
    putAlias(out, header, aliases, frame);
    int prevX = header.x & ~1;
    int prevY = header.y & ~1;
    putU16(out, static_cast<std::uint16_t>(prevX));
    putU16(out, static_cast<std::uint16_t>(prevY));
    putState(out, header);
    out.push_back(header.playerState);

    // The entries not yet taken, in list order, as a singly linked list whose
    // head and end are the index n: a scan walks only what remains. Kept per
    // thread so that a host frame allocates nothing once warm.
    thread_local std::vector<std::uint32_t> next;
    const auto n = static_cast<std::uint32_t>(entries.size());
    next.resize(entries.size() + 1);
    for (std::uint32_t i = 0; i < n; ++i)
        next[i] = i + 1;
    next[n] = n == 0 ? n : 0;
    for (;;) {
        std::uint32_t best = n;
        std::uint32_t bestPrev = n;
        int bestCost = 33;
        for (std::uint32_t prev = n, i = next[n]; i != n; prev = i, i = next[i]) {
            const StreamEntry& e = entries[i];
            const int distance = std::max(std::abs(e.x - prevX), std::abs(e.y - prevY));
            const int cost = distance / 127 + 1;
            if (cost < bestCost) {
                best = i;
                bestPrev = prev;
                bestCost = cost;
                if (cost == 1)
                    break;
            }
        }
        if (best == n)
            break;
        if (out.size() - start + (bestCost == 1 ? 11 : 13) > budget)
            break;
        next[bestPrev] = next[best];
        const StreamEntry& e = entries[best];
        scratch[best] = true;
        if (e.x > kStreamPositionLimit || e.y > kStreamPositionLimit)
            continue;
        sent[best] = true;
        if (bestCost != 1)
            out.push_back(0x00);
        putAlias(out, e, aliases, frame);
        if (bestCost == 1) {
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(e.x - prevX)));
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(e.y - prevY)));
        } else {
            putU16(out, e.x);
            putU16(out, e.y);
        }
        prevX = e.x;
        prevY = e.y;
        if (e.kind != 0x2F) {
            putState(out, e);
            if (e.kind == 0xC3)
                out.push_back(e.playerState);
        }
    }
    out.insert(out.end(), 3, 0x00);
}

void writeUpdateStream(std::vector<std::uint8_t>& out, const StreamEntry& header, std::span<const StreamEntry> entries,
                       const AliasTable& aliases, std::uint32_t frame, std::size_t budget) {
    std::vector<bool> sent;
    std::vector<bool> scratch;
    writeUpdateStream(out, header, entries, aliases, frame, budget, sent, scratch);
}

UpdateStream readUpdateStream(const std::uint8_t* data, std::size_t size, AliasTable& aliases, std::uint32_t frame,
                              const TypeFlagsFn& typeFlags) {
    UpdateStream result;
    StreamCursor in(data, size);
    if (in.u8() != kUpdateStreamCode)
        throw FormatError("update stream: wrong opcode");

    StreamRecord& h = result.header;
    readAlias(in, in.u8(), h, aliases, frame, 0xFFFFFFFFu, result.assignments);
    h.absolute = true;
    h.x = in.u16();
    h.y = in.u16();
    readState(in, h);
    h.hasPlayerState = true;
    h.playerState = in.u8();
    result.length = in.position();

    std::int32_t prevX = h.x;
    std::int32_t prevY = h.y;
    while (!in.atEnd()) {
        StreamRecord record;
        std::uint8_t slot = in.u8();
        if (slot == 0x00) {
            record.absolute = true;
            slot = in.u8();
            if (slot == 0x00 && in.peek() == 0x00) {
                in.u8();
                result.length = in.position();
                return result;
            }
        }
        readAlias(in, slot, record, aliases, frame, frame + kAliasLifetime, result.assignments);
        if (record.absolute) {
            record.x = static_cast<std::int16_t>(in.u16());
            record.y = static_cast<std::int16_t>(in.u16());
        } else {
            record.x = prevX + static_cast<std::int8_t>(in.u8());
            record.y = prevY + static_cast<std::int8_t>(in.u8());
        }
        prevX = record.x;
        prevY = record.y;
        const std::optional<std::uint32_t> flags =
            outside(record.x) || outside(record.y) ? std::nullopt : typeFlags(record.id, record.type);
        if (!flags) {
            result.records.push_back(record);
            result.stopped = true;
            result.length = in.position();
            return result;
        }
        if (*flags & kClassComplex) {
            readState(in, record);
            if (*flags & kClassPlayer) {
                record.hasPlayerState = true;
                record.playerState = in.u8();
            }
        }
        result.records.push_back(record);
        result.length = in.position();
    }
    return result;
}

} // namespace qor::net
