#include "qor/net/update_stream.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qor::net {

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putAlias(std::vector<std::uint8_t>& out, const StreamEntry& e, std::optional<std::uint8_t> slot) {
    if (slot) {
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

// Once a search of the table finds neither the object nor an expired slot,
// the table stays full for the rest of the stream (assignments then only
// renew the object's own slot), and the remaining objects sent without an
// alias are found through an index instead of a search each.
struct FullTable {
    bool full = false;
};

std::optional<std::uint8_t> freeOrOwnSlot(const AliasTable& aliases, std::uint16_t id, std::uint16_t type,
                                          std::uint32_t frame, FullTable& table);

void readIds(StreamCursor& in, StreamRecord& record, AliasTable& aliases, std::uint32_t frame, std::uint32_t expiry,
             std::vector<AliasAssignment>& assignments, FullTable& table) {
    record.id = in.u16();
    record.type = in.u16();
    record.explicitIds = true;
    record.slot = kNoAlias;
    if (auto slot = freeOrOwnSlot(aliases, record.id, record.type, frame, table)) {
        aliases[*slot] = {record.id, record.type, expiry};
        assignments.push_back({*slot, record.id, record.type, expiry});
        record.slot = *slot;
    }
}

void readAlias(StreamCursor& in, std::uint8_t slot, StreamRecord& record, AliasTable& aliases, std::uint32_t frame,
               std::uint32_t expiry, std::vector<AliasAssignment>& assignments, FullTable& table) {
    if (slot == kNoAlias) {
        readIds(in, record, aliases, frame, expiry, assignments, table);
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

int chebyshev(const StreamEntry& e, int x, int y) {
    return std::max(std::abs(e.x - x), std::abs(e.y - y));
}

// The writer's working lists, kept per thread so that a host frame allocates
// nothing once warm. The entries not yet taken are linked twice: in list
// order, and in list order within buckets of a coarse grid (128 world units a
// cell, 64 x 64 buckets, far cells sharing a bucket), so that the first
// entry within a one-byte step is found by looking at a few buckets.
class WriterScratch {
public:
    static constexpr int kShift = 7;
    static constexpr int kBuckets = 64;

    void reset(std::span<const StreamEntry> entries) {
        n_ = static_cast<std::uint32_t>(entries.size());
        next_.resize(n_ + 1);
        prev_.resize(n_ + 1);
        bucketNext_.resize(n_);
        bucketPrev_.resize(n_);
        bucketOf_.resize(n_);
        // Only the buckets the last stream used are cleared: most streams
        // touch a few dozen of the 4096.
        for (std::uint16_t b : touched_)
            heads_[b] = kNone;
        touched_.clear();
        for (std::uint32_t i = 0; i <= n_; ++i) {
            next_[i] = i == n_ ? (n_ == 0 ? n_ : 0) : i + 1;
            prev_[i] = i == 0 ? n_ : i - 1;
        }
        prev_[n_] = n_ == 0 ? n_ : n_ - 1;
        // Pushing from the back keeps every bucket in list order.
        for (std::uint32_t i = n_; i-- > 0;) {
            const std::uint16_t b = bucket(entries[i].x >> kShift, entries[i].y >> kShift);
            bucketOf_[i] = b;
            if (heads_[b] == kNone) {
                touched_.push_back(b);
                heads_[b] = n_;
            }
            bucketNext_[i] = heads_[b];
            bucketPrev_[i] = n_;
            if (heads_[b] != n_)
                bucketPrev_[heads_[b]] = i;
            heads_[b] = i;
        }
    }

    std::uint32_t end() const { return n_; }
    std::uint32_t first() const { return next_[n_]; }
    std::uint32_t after(std::uint32_t i) const { return next_[i]; }

    // The first remaining entry (in list order) whose larger distance from
    // (x, y) is at most `reach`, or end(). For reaches of a few cells only.
    std::uint32_t firstWithin(std::span<const StreamEntry> entries, int x, int y, int reach) const {
        std::uint32_t best = n_;
        const int x0 = std::max(0, x - reach) >> kShift, x1 = std::max(0, x + reach) >> kShift;
        const int y0 = std::max(0, y - reach) >> kShift, y1 = std::max(0, y + reach) >> kShift;
        for (int cy = y0; cy <= y1; ++cy) {
            for (int cx = x0; cx <= x1; ++cx) {
                const std::uint32_t head = heads_[bucket(cx, cy)];
                for (std::uint32_t i = head == kNone ? n_ : head; i != n_ && i < best; i = bucketNext_[i]) {
                    if (chebyshev(entries[i], x, y) <= reach) {
                        best = i;
                        break;
                    }
                }
            }
        }
        return best;
    }

    void take(std::uint32_t i) {
        next_[prev_[i]] = next_[i];
        prev_[next_[i]] = prev_[i];
        const std::uint16_t b = bucketOf_[i];
        if (bucketPrev_[i] != n_)
            bucketNext_[bucketPrev_[i]] = bucketNext_[i];
        else
            heads_[b] = bucketNext_[i];
        if (bucketNext_[i] != n_)
            bucketPrev_[bucketNext_[i]] = bucketPrev_[i];
    }

private:
    static std::uint16_t bucket(int cx, int cy) {
        return static_cast<std::uint16_t>((cy & (kBuckets - 1)) * kBuckets + (cx & (kBuckets - 1)));
    }

    // A bucket no entry of the current stream fell in.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t n_ = 0;
    std::vector<std::uint32_t> next_, prev_; // list order; n_ is head and end
    std::vector<std::uint32_t> bucketNext_, bucketPrev_;
    std::vector<std::uint16_t> bucketOf_;
    std::vector<std::uint16_t> touched_; // the buckets whose heads are set
    std::array<std::uint32_t, kBuckets* kBuckets> heads_ = emptyHeads();

    static std::array<std::uint32_t, kBuckets * kBuckets> emptyHeads() {
        std::array<std::uint32_t, kBuckets * kBuckets> heads;
        heads.fill(kNone);
        return heads;
    }
};

// The host's alias of every entry of one stream: the slot that the walk from an
// id's start slot meets first, for each id and type the table holds, looked
// up in a small hash table built once per stream.
class AliasIndex {
public:
    void build(const AliasTable& table) {
        // A cell is in use when it carries this build's stamp, so that a
        // build clears nothing; the table is wiped when the stamp wraps.
        if (++stamp_ == 0) {
            cells_.fill(Cell{});
            stamp_ = 1;
        }
        for (int slot = 1; slot <= 254; ++slot) {
            const AliasEntry& e = table[static_cast<std::size_t>(slot)];
            // A slot holding what the slot before it holds comes later in the
            // walk unless the walk starts at it: runs of unused slots cost
            // one look each.
            const AliasEntry& before = table[static_cast<std::size_t>(slot - 1)];
            if (slot > 1 && before.id == e.id && before.type == e.type && walkOrder(e.id, slot) != 0)
                continue;
            Cell& c = cell(key(e.id, e.type));
            const int order = walkOrder(e.id, slot);
            if (c.stamp != stamp_ || order < walkOrder(e.id, c.slot)) {
                c.stamp = stamp_;
                c.key = key(e.id, e.type);
                c.slot = static_cast<std::uint8_t>(slot);
            }
        }
        table_ = &table;
    }

    std::optional<std::uint8_t> find(std::uint16_t id, std::uint16_t type, std::uint32_t frame) {
        const Cell& c = cell(key(id, type));
        if (c.stamp != stamp_ || (*table_)[c.slot].expiry < frame)
            return std::nullopt;
        return c.slot;
    }

private:
    struct Cell {
        std::uint32_t key = 0;
        std::uint32_t stamp = 0; // the build that filled the cell
        std::uint8_t slot = 0;
    };
    static std::uint32_t key(std::uint16_t id, std::uint16_t type) { return (std::uint32_t{id} << 16) | type; }
    static int walkOrder(std::uint16_t id, int slot) {
        int start = id & 0xFF;
        if (start == 0 || start == 255)
            start = 1;
        const int order = slot - start;
        return order < 0 ? order + 254 : order;
    }
    // Open addressing; at most 254 keys in 1024 cells.
    Cell& cell(std::uint32_t k) {
        std::size_t at = (k * 2654435761u) >> 22;
        while (cells_[at].stamp == stamp_ && cells_[at].key != k)
            at = (at + 1) & (cells_.size() - 1);
        return cells_[at];
    }

    std::array<Cell, 1024> cells_{};
    std::uint32_t stamp_ = 0;
    const AliasTable* table_ = nullptr;
};

AliasIndex& aliasIndex() {
    thread_local AliasIndex index;
    return index;
}

AliasIndex& readerAliasIndex() {
    thread_local AliasIndex index;
    return index;
}

std::optional<std::uint8_t> freeOrOwnSlot(const AliasTable& aliases, std::uint16_t id, std::uint16_t type,
                                          std::uint32_t frame, FullTable& table) {
    // With no expired slot the first slot of the walk that holds the object
    // is what findOrFreeAlias gives, and what the index holds.
    if (table.full)
        return readerAliasIndex().find(id, type, frame);
    auto slot = findOrFreeAlias(aliases, id, type, frame);
    if (!slot) {
        readerAliasIndex().build(aliases);
        table.full = true;
    }
    return slot;
}

WriterScratch& writerScratch() {
    thread_local WriterScratch scratch;
    return scratch;
}

} // namespace

std::optional<std::uint8_t> findOrFreeAlias(const AliasTable& table, std::uint16_t id, std::uint16_t type,
                                            std::uint32_t frame) {
    // The walk both sides make, from the id's low byte (0 and 255 start at
    // 1) upwards, from 254 back to 1, until the start comes round again: as
    // two plain loops over local copies, since with a full table every
    // object sent without an alias checks all 254 slots, once per stream,
    // and the client reads a stream every frame.
    const auto fits = [id, type, frame](const AliasEntry& e) {
        return (e.id == id && e.type == type) || e.expiry < frame;
    };
    int start = id & 0xFF;
    if (start == 0 || start == 255)
        start = 1;
    for (int slot = start; slot <= 254; ++slot)
        if (fits(table[static_cast<std::size_t>(slot)]))
            return static_cast<std::uint8_t>(slot);
    for (int slot = 1; slot < start; ++slot)
        if (fits(table[static_cast<std::size_t>(slot)]))
            return static_cast<std::uint8_t>(slot);
    return std::nullopt;
}

void writeUpdateStream(std::vector<std::uint8_t>& out, const StreamEntry& header, std::span<const StreamEntry> entries,
                       const AliasTable& aliases, std::uint32_t frame, std::size_t budget, std::vector<bool>& sent,
                       std::vector<bool>& scratch) {
    const std::size_t start = out.size();
    sent.assign(entries.size(), false);
    scratch.assign(entries.size(), false);

    out.push_back(kUpdateStreamCode);
    AliasIndex& index = aliasIndex();
    index.build(aliases);
    putAlias(out, header, index.find(header.id, header.type, frame));
    int prevX = header.x & ~1;
    int prevY = header.y & ~1;
    putU16(out, static_cast<std::uint16_t>(prevX));
    putU16(out, static_cast<std::uint16_t>(prevY));
    putState(out, header);
    out.push_back(header.playerState);

    WriterScratch& w = writerScratch();
    w.reset(entries);
    for (;;) {
        // The first entry of the lowest cost: costs 1 and 2 through the grid
        // (with none of a lower cost left, everything within a cost's reach
        // has that cost), higher ones by a scan of what remains.
        int bestCost = 1;
        std::uint32_t best = w.end();
        for (; bestCost <= 2 && best == w.end(); ++bestCost)
            best = w.firstWithin(entries, prevX, prevY, 127 * bestCost - 1);
        --bestCost;
        if (best == w.end()) {
            bestCost = 33;
            for (std::uint32_t i = w.first(); i != w.end(); i = w.after(i)) {
                const int cost = chebyshev(entries[i], prevX, prevY) / 127 + 1;
                if (cost < bestCost) {
                    best = i;
                    bestCost = cost;
                    if (cost == 3) // the lowest cost left
                        break;
                }
            }
        }
        if (best == w.end())
            break;
        if (out.size() - start + (bestCost == 1 ? 11 : 13) > budget)
            break;
        w.take(best);
        const StreamEntry& e = entries[best];
        scratch[best] = true;
        if (e.x > kStreamPositionLimit || e.y > kStreamPositionLimit)
            continue;
        sent[best] = true;
        if (bestCost != 1)
            out.push_back(0x00);
        putAlias(out, e, index.find(e.id, e.type, frame));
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
    FullTable table;
    readAlias(in, in.u8(), h, aliases, frame, 0xFFFFFFFFu, result.assignments, table);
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
        readAlias(in, slot, record, aliases, frame, frame + kAliasLifetime, result.assignments, table);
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
