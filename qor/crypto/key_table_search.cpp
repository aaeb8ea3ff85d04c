#include "qor/crypto/key_table_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "qor/core/endian.h"
#include "qor/crypto/blowfish_tables.h"
#include "qor/crypto/cipher.h"
#include "qor/crypto/exe_sections.h"

namespace qor {

namespace {

constexpr std::size_t kThingKeyOffset = std::size_t(kThingKey) * kKeyStride;
constexpr std::size_t kGameDataKeyOffset = std::size_t(kGameDataKey) * kKeyStride;

// Section tags as thing.bin stores them (letters reversed), as 32-bit words
// read big-endian the way the cipher's halves are.
constexpr std::uint32_t tagWord(const char (&t)[5]) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}
constexpr std::uint32_t kStoredTags[] = {
    tagWord("ROLF"), tagWord("EGDE"), tagWord("LLAW"), tagWord(" DUA"), tagWord("TNVA"),
    tagWord("LEPS"), tagWord("LIBA"), tagWord("GAMI"), tagWord("GNHT"),
};

bool isStoredTag(std::uint32_t word) {
    return std::find(std::begin(kStoredTags), std::end(kStoredTags), word) != std::end(kStoredTags);
}

bool isText(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (!((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r'))
            return false;
    }
    return true;
}

bool thingKeyFits(const std::uint8_t* key, const KeyTableProbe& probe) {
    std::array<std::uint8_t, 8> block = probe.thingHead;
    Blowfish(key, kKeyLength).decipherBlock(block.data());
    return isStoredTag(loadBe32(block.data()));
}

bool gameDataKeyFits(const std::uint8_t* key, const KeyTableProbe& probe) {
    std::vector<std::uint8_t> head = probe.gameDataHead;
    Blowfish(key, kKeyLength).decipher(head.data(), head.size());
    return isText(head.data(), head.size());
}

// Key schedules of N candidate keys at once. One schedule is a chain of 521
// dependent block encipherments, each round waiting on its table loads;
// interleaving independent chains keeps the load units busy.
template <int N>
class KeyBatch {
public:
    // keys[k]: 56 bytes each.
    void schedule(const std::uint8_t* const* keys) {
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) {
            for (int i = 0; i < 18; ++i) {
                std::uint32_t w = 0;
                for (int j = 0; j < 4; ++j)
                    w = (w << 8) | keys[k][(4 * i + j) % kKeyLength];
                p_[k][i] = detail::kBlowfishInitP[i] ^ w;
            }
            std::memcpy(s_[k], detail::kBlowfishInitS, sizeof s_[k]);
        }
        std::uint32_t l[N] = {}, r[N] = {};
        for (int i = 0; i < 18; i += 2) {
            encipher(l, r);
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k) {
                p_[k][i] = l[k];
                p_[k][i + 1] = r[k];
            }
        }
        for (int i = 0; i < 1024; i += 2) {
            encipher(l, r);
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k) {
                s_[k][i] = l[k];
                s_[k][i + 1] = r[k];
            }
        }
    }

    // The first word of the block deciphered with candidate k.
    std::uint32_t decipheredHigh(int k, std::uint32_t left, std::uint32_t right) const {
        std::uint32_t l = left, rr = right;
        for (int i = 17; i > 1; i -= 2) {
            l ^= p_[k][i];
            rr ^= f(k, l);
            rr ^= p_[k][i - 1];
            l ^= f(k, rr);
        }
        l ^= p_[k][1];
        rr ^= p_[k][0];
        return rr;
    }

private:
    [[gnu::always_inline]] std::uint32_t f(int k, std::uint32_t x) const {
        const std::uint32_t* s = s_[k];
        // Byte-sized indices into each box, so the box offsets fold into
        // the address instead of costing an addition.
        return ((s[std::uint8_t(x >> 24)] + (s + 256)[std::uint8_t(x >> 16)]) ^ (s + 512)[std::uint8_t(x >> 8)]) +
               (s + 768)[std::uint8_t(x)];
    }

    // Inlined so that the halves stay in registers.
    [[gnu::always_inline]] void encipher(std::uint32_t (&l)[N], std::uint32_t (&r)[N]) const {
        for (int i = 0; i < 16; i += 2) {
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k) {
                l[k] ^= p_[k][i];
                r[k] ^= f(k, l[k]) ^ p_[k][i + 1];
            }
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k)
                l[k] ^= f(k, r[k]);
        }
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) {
            const std::uint32_t outLeft = r[k] ^ p_[k][17];
            r[k] = l[k] ^ p_[k][16];
            l[k] = outLeft;
        }
    }

    alignas(64) std::uint32_t s_[N][1024];
    std::uint32_t p_[N][18];
};

constexpr int kLanes = 5;

// Offsets are tried in three classes: multiples of 16, the other multiples
// of 4, then the rest (a compiler is likely to have aligned the table).
bool inClass(int alignment, std::size_t offset) {
    switch (alignment) {
        case 0:
            return offset % 16 == 0;
        case 1:
            return offset % 4 == 0 && offset % 16 != 0;
        default:
            return offset % 4 != 0;
    }
}

// Machine code and text hold few distinct bytes in any 56 of them, a key
// table's random bytes many (50 on average): windows whose key 7 has at least
// this many are tried first.
constexpr unsigned kDiverseKeyBytes = 40;

// For every window start: 1 when its key 7 holds at least kDiverseKeyBytes
// distinct bytes. A sliding count, constant time per offset.
std::vector<std::uint8_t> diverseKeyWindows(std::span<const std::uint8_t> bytes, std::size_t windows) {
    std::vector<std::uint8_t> diverse(windows);
    std::array<std::uint16_t, 256> counts{};
    unsigned distinct = 0;
    const std::uint8_t* key = bytes.data() + kThingKeyOffset;
    for (std::size_t i = 0; i < kKeyLength; ++i)
        distinct += counts[key[i]]++ == 0;
    for (std::size_t offset = 0;; ++offset) {
        diverse[offset] = distinct >= kDiverseKeyBytes;
        if (offset + 1 == windows)
            break;
        distinct -= --counts[key[offset]] == 0;
        distinct += counts[key[offset + kKeyLength]]++ == 0;
    }
    return diverse;
}

// One pass: chunks of window offsets of one alignment class and one side of
// the diversity test, handed out to the threads in order.
struct Shared {
    std::span<const std::uint8_t> bytes;
    const KeyTableProbe* probe = nullptr;
    int alignment = 0;
    const std::vector<std::uint8_t>* diverse = nullptr;
    std::uint8_t wantDiverse = 1;
    std::vector<ByteRange> chunks;
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> found{std::numeric_limits<std::size_t>::max()};
    std::atomic<std::uint64_t> scheduled{0};
};

void noteFound(Shared& shared, std::size_t offset) {
    std::size_t current = shared.found.load();
    while (offset < current && !shared.found.compare_exchange_weak(current, offset)) {
    }
}

// Candidate offsets of one pass within one chunk. A key equal to the one
// tried just before it (runs of padding) takes that key's verdict instead of
// a schedule of its own; only its gamedata key is still tried.
void searchChunk(Shared& shared, KeyBatch<kLanes>& batch, std::size_t begin, std::size_t end) {
    const std::uint8_t* data = shared.bytes.data();
    const KeyTableProbe& probe = *shared.probe;
    const std::uint32_t headLeft = loadBe32(probe.thingHead.data());
    const std::uint32_t headRight = loadBe32(probe.thingHead.data() + 4);

    std::size_t lanes[kLanes];
    int filled = 0;
    std::uint64_t scheduled = 0;
    // Repeats of keys still waiting in the batch: (offset, lane).
    std::vector<std::pair<std::size_t, int>> repeats;
    // The last key tried: its offset, and its verdict once known.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t previous = kNone;
    int previousLane = -1; // lane while pending, -1 once decided
    bool previousFits = false;

    auto confirm = [&](std::size_t offset) {
        if (gameDataKeyFits(data + offset + kGameDataKeyOffset, probe))
            noteFound(shared, offset);
    };
    auto flush = [&] {
        if (filled == 0)
            return;
        const std::uint8_t* keys[kLanes];
        for (int k = 0; k < kLanes; ++k)
            keys[k] = data + lanes[k < filled ? k : 0] + kThingKeyOffset;
        batch.schedule(keys);
        scheduled += std::uint64_t(filled);
        bool fits[kLanes] = {};
        for (int k = 0; k < filled; ++k) {
            fits[k] = isStoredTag(batch.decipheredHigh(k, headLeft, headRight));
            if (fits[k])
                confirm(lanes[k]);
        }
        for (const auto& [offset, lane] : repeats)
            if (fits[lane])
                confirm(offset);
        repeats.clear();
        if (previousLane >= 0)
            previousFits = fits[previousLane];
        previousLane = -1;
        filled = 0;
    };

    for (std::size_t offset = begin; offset < end; ++offset) {
        if (!inClass(shared.alignment, offset) || (*shared.diverse)[offset] != shared.wantDiverse)
            continue;
        if (previous != kNone &&
            std::memcmp(data + offset + kThingKeyOffset, data + previous + kThingKeyOffset, kKeyLength) == 0) {
            if (previousLane >= 0)
                repeats.emplace_back(offset, previousLane);
            else if (previousFits)
                confirm(offset);
            continue;
        }
        previous = offset;
        previousLane = filled;
        lanes[filled++] = offset;
        if (filled == kLanes)
            flush();
    }
    flush();
    shared.scheduled += scheduled;
}

void worker(Shared& shared) {
    auto batch = std::make_unique<KeyBatch<kLanes>>();
    for (;;) {
        if (shared.found.load(std::memory_order_relaxed) != std::numeric_limits<std::size_t>::max())
            return;
        const std::size_t at = shared.nextChunk.fetch_add(1);
        if (at >= shared.chunks.size())
            return;
        searchChunk(shared, *batch, shared.chunks[at].begin, shared.chunks[at].end);
    }
}

// Cuts window-start ranges into chunks: enough to keep every thread busy to
// the end, few enough that handing them out costs nothing.
std::vector<ByteRange> chunksOf(const std::vector<ByteRange>& ranges, std::size_t chunk) {
    std::vector<ByteRange> chunks;
    for (const ByteRange& r : ranges)
        for (std::size_t at = r.begin; at < r.end; at += chunk)
            chunks.push_back({at, std::min(at + chunk, r.end)});
    return chunks;
}

} // namespace

std::optional<KeyTableProbe> makeKeyTableProbe(std::span<const std::uint8_t> thingBin,
                                               std::span<const std::uint8_t> gameDataBin) {
    if (thingBin.size() < 8 || gameDataBin.size() < 8)
        return std::nullopt;
    KeyTableProbe probe;
    std::copy_n(thingBin.begin(), 8, probe.thingHead.begin());
    const std::size_t head = gameDataBin.size() >= 16 ? 16 : 8;
    probe.gameDataHead.assign(gameDataBin.begin(), gameDataBin.begin() + std::ptrdiff_t(head));
    return probe;
}

bool keyTableFits(std::span<const std::uint8_t, kKeyTableSize> table, const KeyTableProbe& probe) {
    return thingKeyFits(table.data() + kThingKeyOffset, probe) &&
           gameDataKeyFits(table.data() + kGameDataKeyOffset, probe);
}

KeyTableSearchResult findKeyTable(std::span<const std::uint8_t> bytes, const KeyTableProbe& probe, unsigned threads) {
    KeyTableSearchResult result;
    if (bytes.size() < kKeyTableSize || probe.gameDataHead.empty() || probe.gameDataHead.size() % 8 != 0)
        return result;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t windows = bytes.size() - kKeyTableSize + 1;

    // Windows whose key 7 looks random come first, then the others; within
    // each, window starts inside the executable's data sections come first,
    // then all the others: an order, never a filter.
    const std::vector<std::uint8_t> diverse = diverseKeyWindows(bytes, windows);
    std::vector<ByteRange> likely;
    for (const ByteRange& r : initializedDataRanges(bytes))
        if (r.end - r.begin >= kKeyTableSize)
            likely.push_back({r.begin, r.end - kKeyTableSize + 1});
    std::vector<ByteRange> rest;
    std::size_t at = 0;
    for (const ByteRange& r : likely) {
        if (at < r.begin)
            rest.push_back({at, r.begin});
        at = r.end;
    }
    if (at < windows)
        rest.push_back({at, windows});

    const std::size_t chunk = std::clamp<std::size_t>(bytes.size() / (std::size_t(threads) * 32), 256, 1 << 16);
    for (const std::uint8_t wantDiverse : {std::uint8_t{1}, std::uint8_t{0}}) {
        for (const std::vector<ByteRange>* ranges : {&likely, &rest}) {
            for (int alignment = 0; alignment < 3; ++alignment) {
                Shared shared;
                shared.bytes = bytes;
                shared.probe = &probe;
                shared.alignment = alignment;
                shared.diverse = &diverse;
                shared.wantDiverse = wantDiverse;
                shared.chunks = chunksOf(*ranges, chunk);
                if (shared.chunks.empty())
                    continue;
                const unsigned helpers = unsigned(std::min<std::size_t>(threads, shared.chunks.size())) - 1;
                std::vector<std::thread> pool;
                for (unsigned t = 0; t < helpers; ++t)
                    pool.emplace_back(worker, std::ref(shared));
                worker(shared);
                for (auto& thread : pool)
                    thread.join();
                result.keysScheduled += shared.scheduled;
                const std::size_t found = shared.found.load();
                if (found != std::numeric_limits<std::size_t>::max()) {
                    result.offset = found;
                    return result;
                }
            }
        }
    }
    return result;
}

} // namespace qor
