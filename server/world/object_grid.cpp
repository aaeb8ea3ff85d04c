#include "server/world/object_grid.h"

#include "server/world/hostility.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QOR_GRID_EIGHT_WIDE 1
#endif

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

int clampCell(int c) {
    return c < 0 ? 0 : (c > gridCells - 1 ? gridCells - 1 : c);
}

std::uint32_t linkValue(std::uint32_t entry, int slot) {
    return entry * 5 + static_cast<std::uint32_t>(slot) + 1;
}

} // namespace

int gridCellOf(float c) noexcept {
    return qor::floatToInt32(c < 0 ? static_cast<double>(c)
                                   : static_cast<double>(c) * static_cast<double>(0.0117647061124444f));
}

namespace {

// Halving over the ordered bit patterns of the non-negative floats.
float leastNonNegative(bool (*past)(float, int), int c) {
    std::uint32_t lo = 0, hi = 0x7F800000u; // past(infinity, c) holds
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (past(std::bit_cast<float>(mid), c))
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::bit_cast<float>(lo);
}

} // namespace

GridCellEdges findGridCellEdges() noexcept {
    GridCellEdges e;
    const auto outside = [](float f, int) { return gridCellOf(f) == std::numeric_limits<int>::min(); };
    const auto from = [](float f, int c) {
        const int cell = gridCellOf(f);
        return cell >= c || cell == std::numeric_limits<int>::min();
    };
    e.far = leastNonNegative(outside, 0);
    for (int c = 1; c <= gridCells; ++c)
        e.low[static_cast<std::size_t>(c)] = leastNonNegative(from, c);
    return e;
}

namespace {

// After 2^32 changes an old snapshot's generation could come round again.
[[gnu::noinline]] void restartGenerations(ObjectGrid& grid) noexcept {
    for (ObjectGrid::CellSnapshot& s : grid.snapshots)
        s.generation = 0;
    grid.snapshotGeneration = 0;
    grid.linkGeneration = 1;
}

// Every change to a list or a box moves the generation on. Inline in the
// moves, which make most of its calls.
[[gnu::always_inline]] inline void touch(ObjectGrid& grid) noexcept {
    if (++grid.linkGeneration == 0)
        restartGenerations(grid);
}

} // namespace

const ObjectGrid::CellSnapshot& ObjectGrid::takeSnapshot(int cx, int cy, CellList list) {
    SnapshotColumns& c = snapshotColumns;
    if (snapshotGeneration != linkGeneration) {
        c.used = 0;
        snapshotGeneration = linkGeneration;
    }
    const auto cell = static_cast<std::size_t>(cx * gridCells + cy);
    CellSnapshot& s = snapshots[cell * 2 + static_cast<std::size_t>(list)];
    if (s.generation == linkGeneration)
        return s;
    s.generation = linkGeneration;
    s.first = c.used;
    // The columns' places, held here rather than read again at each entry.
    std::size_t room = 0;
    float *minX = nullptr, *minY = nullptr, *maxX = nullptr, *maxY = nullptr;
    ServerObject** object = nullptr;
    auto hold = [&] {
        room = c.object.size();
        minX = c.minX.data();
        minY = c.minY.data();
        maxX = c.maxX.data();
        maxY = c.maxY.data();
        object = c.object.data();
    };
    hold();
    const std::uint32_t* const nextOf = linkNext.data();
    const QueryEntry* const query = queryEntries.data();
    std::size_t at = s.first;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Four entries at a time, the last four padded with NaN boxes, which
    // meet nothing, and no object; past four, padded to a multiple of eight.
    // Each snapshot starts at a multiple of four, so a group never crosses
    // into the next.
    for (std::uint32_t v = cells[cell][static_cast<std::size_t>(list)];
         v != 0 || (at - s.first > 4 && (at - s.first) % 8 == 4); at += 4) {
        if (at + 4 > room) {
            const std::size_t grown = std::max(at + 4, room * 2);
            for (std::vector<float>* column : {&c.minX, &c.minY, &c.maxX, &c.maxY})
                column->resize(grown);
            c.object.resize(grown);
            hold();
        }
#if defined(__SSE2__)
        // Each entry's box as a row, the four rows turned into a group of
        // each column.
        auto row = [&](std::size_t k) {
            if (v == 0) {
                object[at + k] = nullptr;
                return _mm_set1_ps(nan);
            }
            const std::uint32_t e = (v - 1) / 5;
            object[at + k] = query[e].object;
            v = nextOf[v - 1];
            return _mm_loadu_ps(&query[e].box.minX);
        };
        __m128 r0 = row(0);
        __m128 r1 = row(1);
        __m128 r2 = row(2);
        __m128 r3 = row(3);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(minX + at, r0);
        _mm_storeu_ps(minY + at, r1);
        _mm_storeu_ps(maxX + at, r2);
        _mm_storeu_ps(maxY + at, r3);
#else
        for (std::size_t k = at; k < at + 4; ++k) {
            if (v == 0) {
                minX[k] = minY[k] = maxX[k] = maxY[k] = nan;
                object[k] = nullptr;
                continue;
            }
            const std::uint32_t e = (v - 1) / 5;
            const GridBox& b = query[e].box;
            minX[k] = b.minX;
            minY[k] = b.minY;
            maxX[k] = b.maxX;
            maxY[k] = b.maxY;
            object[k] = query[e].object;
            v = nextOf[v - 1];
        }
#endif
    }
    const std::size_t end = at;
    s.count = static_cast<std::uint32_t>(end) - s.first;
    c.used = static_cast<std::uint32_t>(end);
    return s;
}

namespace {

// Which low edges a cell's test holds to a least value: the first column
// and row of a query hold none (every box met has low edges of at least
// -infinity), and most cells of a query lie in its first column or row.
enum class LowEdges { None, X, Y, Both };

constexpr bool holdsX(LowEdges held) noexcept {
    return held == LowEdges::X || held == LowEdges::Both;
}
constexpr bool holdsY(LowEdges held) noexcept {
    return held == LowEdges::Y || held == LowEdges::Both;
}

// What a cell's test reads: the query box, the least low edges and the
// columns' places.
struct CellTest {
    GridBox box;
    float lowX = 0, lowY = 0;
    const float *minX = nullptr, *minY = nullptr, *maxX = nullptr, *maxY = nullptr;
    ServerObject* const* object = nullptr;
};

// The cells of the query, rows by y and cells by x, each cell's snapshot
// tested by Lanes, the objects met written to stillHitObjects in order.
// Lanes::hits writes the objects at first to first + count (four or a
// multiple of eight) of the columns whose boxes meet the box and whose low edges are at
// least lowX and lowY, in column order, from out, and returns the end.
template <class Lanes>
inline std::uint32_t stillHitsOver(ObjectGrid& grid, const GridBox& box, ObjectGrid::CellList list) {
    const GridCellSpan span = gridCellsOf(box);
    // A copy the snapshots taken on the way cannot reach, so that it stays
    // in registers.
    CellTest t{box};
    const bool boxList = list == ObjectGrid::CellList::Box;
    ServerObject** const start = grid.stillHitObjects.data();
    ServerObject** out = start;
    for (int cy = span.y0; cy <= span.y1; ++cy) {
        const bool heldY = boxList && cy != span.y0;
        if (heldY)
            t.lowY = gridCellLow(cy);
        for (int cx = span.x0; cx <= span.x1; ++cx) {
            const ObjectGrid::CellSnapshot& s = grid.cellSnapshot(cx, cy, list);
            if (s.count == 0)
                continue;
            const ObjectGrid::SnapshotColumns& c = grid.snapshotColumns;
            t.minX = c.minX.data();
            t.minY = c.minY.data();
            t.maxX = c.maxX.data();
            t.maxY = c.maxY.data();
            t.object = c.object.data();
            const bool heldX = boxList && cx != span.x0;
            if (heldX)
                t.lowX = gridCellLow(cx);
            if (heldY)
                out = heldX ? Lanes::template hits<LowEdges::Both>(t, s.first, s.count, out)
                            : Lanes::template hits<LowEdges::Y>(t, s.first, s.count, out);
            else
                out = heldX ? Lanes::template hits<LowEdges::X>(t, s.first, s.count, out)
                            : Lanes::template hits<LowEdges::None>(t, s.first, s.count, out);
        }
    }
    return static_cast<std::uint32_t>(out - start);
}

// Writes the objects of group whose bits are set in met, in order, from
// out. Where its loop ends is a branch no processor foretells, so the lanes
// gather the bits of a cell's boxes, up to 64, before writing them: one
// such end a cell rather than one every four or eight boxes, which measured
// about a tenth more time in the crowded contact step.
inline ServerObject** emitHits(ServerObject* const* group, std::uint64_t met, ServerObject** out) noexcept {
    for (; met != 0; met &= met - 1)
        *out++ = group[std::countr_zero(met)];
    return out;
}

// Four boxes at a time.
struct FourLanes {
    template <LowEdges held>
    static ServerObject** hits(const CellTest& t, std::size_t first, std::size_t count, ServerObject** out) noexcept {
#if defined(__SSE2__)
        const __m128 qMinX = _mm_set1_ps(t.box.minX), qMinY = _mm_set1_ps(t.box.minY);
        const __m128 qMaxX = _mm_set1_ps(t.box.maxX), qMaxY = _mm_set1_ps(t.box.maxY);
        const __m128 lowXs = _mm_set1_ps(t.lowX), lowYs = _mm_set1_ps(t.lowY);
        for (std::size_t from = first, end = first + count; from < end; from += 64) {
            std::uint64_t met = 0;
            for (std::size_t k = from, stop = std::min(end, from + 64); k < stop; k += 4) {
                // Ordered comparisons: a NaN edge on either side meets nothing, as in the plain query.
                const __m128 x0 = _mm_loadu_ps(t.minX + k), y0 = _mm_loadu_ps(t.minY + k);
                __m128 x = _mm_and_ps(_mm_cmplt_ps(x0, qMaxX), _mm_cmpgt_ps(_mm_loadu_ps(t.maxX + k), qMinX));
                __m128 y = _mm_and_ps(_mm_cmplt_ps(y0, qMaxY), _mm_cmpgt_ps(_mm_loadu_ps(t.maxY + k), qMinY));
                if constexpr (holdsX(held))
                    x = _mm_and_ps(x, _mm_cmpge_ps(x0, lowXs));
                if constexpr (holdsY(held))
                    y = _mm_and_ps(y, _mm_cmpge_ps(y0, lowYs));
                met |= std::uint64_t(static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(x, y)))) << (k - from);
            }
            out = emitHits(t.object + from, met, out);
        }
#else
        for (std::size_t k = first, end = first + count; k < end; ++k) {
            if (t.minX[k] < t.box.maxX && t.maxX[k] > t.box.minX && t.minY[k] < t.box.maxY && t.maxY[k] > t.box.minY &&
                (!holdsX(held) || t.minX[k] >= t.lowX) && (!holdsY(held) || t.minY[k] >= t.lowY))
                *out++ = t.object[k];
        }
#endif
        return out;
    }
};

std::uint32_t fourWide(ObjectGrid& grid, const GridBox& box, ObjectGrid::CellList list) {
    return stillHitsOver<FourLanes>(grid, box, list);
}

#if defined(QOR_GRID_EIGHT_WIDE)
// FourLanes eight boxes at a time, or four in a list of four, with the same
// ordered comparisons, so a NaN edge meets nothing here too.
struct EightLanes {
    template <LowEdges held>
    [[gnu::target("avx")]] static ServerObject** hits(const CellTest& t, std::size_t first, std::size_t count,
                                                      ServerObject** out) noexcept {
        const __m256 qMinX = _mm256_set1_ps(t.box.minX), qMinY = _mm256_set1_ps(t.box.minY);
        const __m256 qMaxX = _mm256_set1_ps(t.box.maxX), qMaxY = _mm256_set1_ps(t.box.maxY);
        const __m256 lowXs = _mm256_set1_ps(t.lowX), lowYs = _mm256_set1_ps(t.lowY);
        if (count == 4) {
            const __m128 x0 = _mm_loadu_ps(t.minX + first), y0 = _mm_loadu_ps(t.minY + first);
            __m128 x = _mm_and_ps(_mm_cmp_ps(_mm256_castps256_ps128(qMaxX), x0, _CMP_GT_OQ),
                                  _mm_cmp_ps(_mm256_castps256_ps128(qMinX), _mm_loadu_ps(t.maxX + first), _CMP_LT_OQ));
            __m128 y = _mm_and_ps(_mm_cmp_ps(_mm256_castps256_ps128(qMaxY), y0, _CMP_GT_OQ),
                                  _mm_cmp_ps(_mm256_castps256_ps128(qMinY), _mm_loadu_ps(t.maxY + first), _CMP_LT_OQ));
            if constexpr (holdsX(held))
                x = _mm_and_ps(x, _mm_cmp_ps(_mm256_castps256_ps128(lowXs), x0, _CMP_LE_OQ));
            if constexpr (holdsY(held))
                y = _mm_and_ps(y, _mm_cmp_ps(_mm256_castps256_ps128(lowYs), y0, _CMP_LE_OQ));
            return emitHits(t.object + first, static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(x, y))), out);
        }
        for (std::size_t from = first, end = first + count; from < end; from += 64) {
            std::uint64_t met = 0;
            for (std::size_t k = from, stop = std::min(end, from + 64); k < stop; k += 8) {
                const __m256 x0 = _mm256_loadu_ps(t.minX + k), y0 = _mm256_loadu_ps(t.minY + k);
                __m256 x = _mm256_and_ps(_mm256_cmp_ps(qMaxX, x0, _CMP_GT_OQ),
                                         _mm256_cmp_ps(qMinX, _mm256_loadu_ps(t.maxX + k), _CMP_LT_OQ));
                __m256 y = _mm256_and_ps(_mm256_cmp_ps(qMaxY, y0, _CMP_GT_OQ),
                                         _mm256_cmp_ps(qMinY, _mm256_loadu_ps(t.maxY + k), _CMP_LT_OQ));
                if constexpr (holdsX(held))
                    x = _mm256_and_ps(x, _mm256_cmp_ps(lowXs, x0, _CMP_LE_OQ));
                if constexpr (holdsY(held))
                    y = _mm256_and_ps(y, _mm256_cmp_ps(lowYs, y0, _CMP_LE_OQ));
                met |= std::uint64_t(static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(x, y)))) << (k - from);
            }
            out = emitHits(t.object + from, met, out);
        }
        return out;
    }
};

// The whole query in one function of the eight-wide target, with each
// cell's test inline.
[[gnu::target("avx"), gnu::flatten]] std::uint32_t eightWide(ObjectGrid& grid, const GridBox& box,
                                                             ObjectGrid::CellList list) {
    return stillHitsOver<EightLanes>(grid, box, list);
}
#endif

} // namespace

// The eight-wide test where the processor and its system keep the eight-wide
// registers: the build targets plain x86-64, so it is chosen as the program
// starts.
const ObjectGrid::StillHits ObjectGrid::stillHits = [] {
#if defined(QOR_GRID_EIGHT_WIDE)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        return StillHits{eightWide};
#endif
    return StillHits{fourWide};
}();
const ObjectGrid::StillHits ObjectGrid::fourWideStillHits = fourWide;

std::uint32_t ObjectGrid::allocateEntry(ServerObject& object) {
    std::uint32_t index;
    if (!freeEntries.empty()) {
        index = freeEntries.back();
        freeEntries.pop_back();
        entries[index] = GridEntry{};
        queryEntries[index] = QueryEntry{};
        plainMarks[index] = 0;
        shadowMarks[index] = 0;
        seekable[index] = 0;
        moveRanges[index] = MoveRanges{};
        std::fill_n(linkNext.begin() + static_cast<std::ptrdiff_t>(index) * 5, 5, 0u);
        std::fill_n(linkPrev.begin() + static_cast<std::ptrdiff_t>(index) * 5, 5, 0u);
        std::fill_n(seekNext.begin() + static_cast<std::ptrdiff_t>(index) * 5, 5, 0u);
        std::fill_n(seekPrev.begin() + static_cast<std::ptrdiff_t>(index) * 5, 5, 0u);
    } else {
        index = static_cast<std::uint32_t>(entries.size());
        entries.emplace_back();
        queryEntries.emplace_back();
        plainMarks.push_back(0);
        shadowMarks.push_back(0);
        seekable.push_back(0);
        moveRanges.emplace_back();
        linkNext.resize(linkNext.size() + 5, 0);
        linkPrev.resize(linkPrev.size() + 5, 0);
        seekNext.resize(seekNext.size() + 5, 0);
        seekPrev.resize(seekPrev.size() + 5, 0);
        stillHitObjects.emplace_back();
    }
    entries[index].object = &object;
    queryEntries[index].object = &object;
    entries[index].inUse = 1;
    object.gridEntry = index + 1;
    return index;
}

std::uint32_t ObjectGrid::restartQueryStamps() {
    for (QueryEntry& q : queryEntries)
        q.stamp = 0;
    queryStamp = 1;
    return queryStamp;
}

GridEntry* ObjectGrid::entryOf(const ServerObject& object) {
    if (object.gridEntry == 0 || object.gridEntry > entries.size())
        return nullptr;
    return &entries[object.gridEntry - 1];
}

namespace {

void markFilled(ObjectGrid& grid, ObjectGrid::CellList list, int cx, int cy, bool filled) {
    std::uint64_t& word = grid.filledRows[static_cast<std::size_t>(list)][static_cast<std::size_t>(cy)]
                                         [static_cast<std::size_t>(cx / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (cx % 64);
    word = filled ? word | bit : word & ~bit;
}

// A box link counted into (or out of) a cell's count of some links, with
// its row bit set while the count is not 0.
void countLink(std::vector<std::uint16_t>& links, std::array<std::array<std::uint64_t, 2>, gridCells>& rows, int cx,
               int cy, bool in) {
    std::uint16_t& count = links[static_cast<std::size_t>(cx * gridCells + cy)];
    count = static_cast<std::uint16_t>(in ? count + 1 : count - 1);
    std::uint64_t& word = rows[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (cx % 64);
    word = count != 0 ? word | bit : word & ~bit;
}

void countSeekable(ObjectGrid& grid, int cx, int cy, bool in) {
    countLink(grid.seekableLinks, grid.seekableRows, cx, cy, in);
}

std::uint32_t& seekHead(ObjectGrid& grid, const CellLink& link) {
    return grid.cells[static_cast<std::size_t>(link.cx * gridCells + link.cy)][3];
}

// Link value v into its cell's seekable list after the seekable link
// `after`, or at its head when that is 0.
void seekInsert(ObjectGrid& grid, std::uint32_t v, const CellLink& link, std::uint32_t after) {
    std::uint32_t& next = after != 0 ? grid.seekNext[after - 1] : seekHead(grid, link);
    grid.seekPrev[v - 1] = after;
    grid.seekNext[v - 1] = next;
    if (next != 0)
        grid.seekPrev[next - 1] = v;
    next = v;
}

void seekRemove(ObjectGrid& grid, std::uint32_t v, const CellLink& link) {
    const std::uint32_t prev = grid.seekPrev[v - 1], next = grid.seekNext[v - 1];
    (prev != 0 ? grid.seekNext[prev - 1] : seekHead(grid, link)) = next;
    if (next != 0)
        grid.seekPrev[next - 1] = prev;
    grid.seekNext[v - 1] = grid.seekPrev[v - 1] = 0;
}

// Link value v of an entry turned seekable into its cell's seekable list,
// after the nearest seekable link before it in the box list, so that the
// list keeps the box list's order.
void seekInsertInOrder(ObjectGrid& grid, std::uint32_t v, const CellLink& link) {
    std::uint32_t before = grid.linkPrev[v - 1];
    while (before != 0 && !grid.seekable[(before - 1) / 5])
        before = grid.linkPrev[before - 1];
    seekInsert(grid, v, link, before);
}

} // namespace

bool ObjectGrid::shouldBeSeekable(std::uint32_t index) const {
    const QueryEntry& q = queryEntries[index];
    if ((q.classes & (object_class::MONSTER | object_class::PLAYER)) == 0 || plainMarks[index] != 0)
        return false;
    return (q.classes & object_class::PLAYER) || !q.object || !(q.object->flags & object_flag::DEAD);
}

void ObjectGrid::refreshSeekable(std::uint32_t index) {
    const bool now = shouldBeSeekable(index);
    if (now == (seekable[index] != 0))
        return;
    seekable[index] = now ? 1 : 0;
    const GridEntry& e = entries[index];
    if (!e.linked || e.fixedBox)
        return;
    for (std::size_t slot = 1; slot <= e.boxLinks; ++slot) {
        countSeekable(*this, e.links[slot].cx, e.links[slot].cy, now);
        const std::uint32_t v = linkValue(index, static_cast<int>(slot));
        if (now)
            seekInsertInOrder(*this, v, e.links[slot]);
        else
            seekRemove(*this, v, e.links[slot]);
    }
}

void ObjectGrid::linkSlot(std::uint32_t entry, int slot, int cx, int cy, CellList list) {
    touch(*this);
    CellLink& link = entries[entry].links[static_cast<std::size_t>(slot)];
    link.cx = static_cast<std::int16_t>(cx);
    link.cy = static_cast<std::int16_t>(cy);
    std::uint32_t& head = cells[static_cast<std::size_t>(cx * gridCells + cy)][static_cast<std::size_t>(list)];
    const std::uint32_t v = linkValue(entry, slot);
    linkPrev[v - 1] = 0;
    linkNext[v - 1] = head;
    if (head != 0)
        linkPrev[head - 1] = v;
    else
        markFilled(*this, list, cx, cy, true);
    head = v;
    if (list == CellList::Box && seekable[entry]) {
        countSeekable(*this, cx, cy, true);
        seekInsert(*this, v, link, 0);
    }
    if (list == CellList::Box && shadowMarks[entry])
        countLink(shadowLinks, shadowRows, cx, cy, true);
    if (list == CellList::Centre && (queryEntries[entry].classes & object_class::MISSILE))
        countLink(missileLinks, missileRows, cx, cy, true);
}

void ObjectGrid::unlinkSlot(std::uint32_t entry, int slot, CellList list) {
    touch(*this);
    const CellLink& link = entries[entry].links[static_cast<std::size_t>(slot)];
    const std::uint32_t v = linkValue(entry, slot);
    const std::uint32_t prev = linkPrev[v - 1], next = linkNext[v - 1];
    if (prev != 0) {
        linkNext[prev - 1] = next;
    } else {
        cells[static_cast<std::size_t>(link.cx * gridCells + link.cy)][static_cast<std::size_t>(list)] = next;
        if (next == 0)
            markFilled(*this, list, link.cx, link.cy, false);
    }
    if (next != 0)
        linkPrev[next - 1] = prev;
    linkNext[v - 1] = 0;
    linkPrev[v - 1] = 0;
    if (list == CellList::Box && seekable[entry]) {
        countSeekable(*this, link.cx, link.cy, false);
        seekRemove(*this, v, link);
    }
    if (list == CellList::Box && shadowMarks[entry])
        countLink(shadowLinks, shadowRows, link.cx, link.cy, false);
    if (list == CellList::Centre && (queryEntries[entry].classes & object_class::MISSILE))
        countLink(missileLinks, missileRows, link.cx, link.cy, false);
}

void ObjectGrid::placeEntry(ServerObject& object, const GridBox& box, bool fixed, float x, float y) {
    noteRestless(object);
    GridEntry* e = entryOf(object);
    const std::uint32_t index = e ? object.gridEntry - 1 : allocateEntry(object);
    touch(*this);
    GridEntry& entry = entries[index];
    entry.fixedBox = fixed ? 1 : 0;
    entry.box = box;
    queryEntries[index].box = box;
    queryEntries[index].classes = object.classes;
    plainMarks[index] = plainTarget(object) ? 1 : 0;
    shadowMarks[index] = (object.flags & SHADOW) ? 1 : 0;
    refreshSeekable(index);
    const int centreX = clampCell(gridCellOf(x)), centreY = clampCell(gridCellOf(y));
    if (!fixed) {
        const GridCellSpan span = gridCellsOf(box);
        entry.boxLinks = 0;
        for (int cy = span.y0; cy <= span.y1 && entry.boxLinks < 4; ++cy)
            for (int cx = span.x0; cx <= span.x1 && entry.boxLinks < 4; ++cx) {
                ++entry.boxLinks;
                linkSlot(index, entry.boxLinks, cx, cy, CellList::Box);
            }
        setMoveRanges(index, span, centreX, centreY);
    } else {
        moveRanges[index] = MoveRanges{};
    }
    linkSlot(index, 0, centreX, centreY, CellList::Centre);
    entries[index].linked = 1;
}

namespace {

// The seekable links of a linked entry moved to the heads of their seekable
// lists, as its box links were to their box lists'. Out of line: few of the
// objects that move are sought.
[[gnu::noinline]] void seekToHeads(ObjectGrid& grid, std::uint32_t index) {
    const GridEntry& e = grid.entries[index];
    for (std::uint32_t slot = 1; slot <= e.boxLinks; ++slot)
        if (const std::uint32_t v = linkValue(index, static_cast<int>(slot)); grid.seekPrev[v - 1] != 0) {
            seekRemove(grid, v, e.links[slot]);
            seekInsert(grid, v, e.links[slot], 0);
        }
}

// Gives the entry the box, in the same cells, and moves each of its links
// (the centre and its boxLinks box links) to the head of its list, as
// unlinking and linking afresh would leave them. Inline in the moves, which
// make most of its calls.
[[gnu::always_inline]] inline void moveInPlace(ObjectGrid& grid, std::uint32_t index, const GridBox& box) {
    touch(grid);
    GridEntry& e = grid.entries[index];
    e.box = box;
    grid.queryEntries[index].box = box;
    if (const std::uint8_t mark = plainTarget(*grid.queryEntries[index].object) ? 1 : 0; mark != grid.plainMarks[index])
        [[unlikely]] {
        grid.plainMarks[index] = mark;
        grid.refreshSeekable(index);
    }
    // Unlinking takes nothing else out of a list, and placing pushes onto
    // heads: only the links not already at a head move, each taken out of
    // its place and put before the head in one go. Each link lies in a list
    // of its own, so the order they move in is free.
    std::uint32_t* const nextOf = grid.linkNext.data();
    std::uint32_t* const prevOf = grid.linkPrev.data();
    auto toHead = [&](std::uint32_t v, const CellLink& link, std::size_t list) {
        const std::uint32_t prev = prevOf[v - 1];
        if (prev == 0)
            return;
        const std::uint32_t next = nextOf[v - 1];
        nextOf[prev - 1] = next;
        if (next != 0)
            prevOf[next - 1] = prev;
        // A link with one before it is not the head, so the head is another's.
        std::uint32_t& head = grid.cells[static_cast<std::size_t>(link.cx * gridCells + link.cy)][list];
        prevOf[head - 1] = v;
        prevOf[v - 1] = 0;
        nextOf[v - 1] = head;
        head = v;
    };
    const std::uint32_t centre = linkValue(index, 0);
    toHead(centre, e.links[0], 0);
    if (e.fixedBox)
        return;
    for (std::uint32_t slot = 1; slot <= e.boxLinks; ++slot)
        toHead(centre + slot, e.links[slot], 1);
    if (grid.seekable[index]) [[unlikely]]
        seekToHeads(grid, index);
}

} // namespace

bool ObjectGrid::moveWithinCells(ServerObject& object, const GridBox& box, bool fixed, int cx, int cy) {
    GridEntry* e = entryOf(object);
    if (!e || !e->linked || e->fixedBox != (fixed ? 1 : 0))
        return false;
    const CellLink& centre = e->links[0];
    if (centre.cx != cx || centre.cy != cy)
        return false;
    int slots = 0;
    GridCellSpan span;
    if (!fixed) {
        // The same first four cells of the box, in the order placeEntry takes them.
        span = gridCellsOf(box);
        const auto [x0, y0, x1, y1] = span;
        if (x0 == x1 && y0 == y1) {
            // One cell, as most boxes lie.
            const CellLink& link = e->links[1];
            if (e->boxLinks != 1 || link.cx != x0 || link.cy != y0)
                return false;
            slots = 1;
        } else {
            for (int y = y0; y <= y1 && slots < 4; ++y)
                for (int x = x0; x <= x1 && slots < 4; ++x) {
                    ++slots;
                    if (slots > e->boxLinks)
                        return false;
                    const CellLink& link = e->links[static_cast<std::size_t>(slots)];
                    if (link.cx != x || link.cy != y)
                        return false;
                }
            if (slots != e->boxLinks)
                return false;
        }
    }
    const std::uint32_t index = object.gridEntry - 1;
    moveInPlace(*this, index, box);
    if (!fixed)
        setMoveRanges(index, span, cx, cy);
    return true;
}

void ObjectGrid::setMoveRanges(std::uint32_t index, const GridCellSpan& span, int cx, int cy) {
    const GridCellEdges& edges = gridCellEdges();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr int last = gridCells - 1;
    // A held edge's cell 0 takes every value below cell 1's least, negative
    // and infinite ones too; its cell 69 everything up to the far edge.
    auto held = [&](int c, float& lo, float& hi) {
        lo = c == 0 ? -infinity : edges.low[static_cast<std::size_t>(c)];
        hi = c == last ? edges.far : edges.low[static_cast<std::size_t>(c) + 1];
    };
    // An unheld cell 0 starts just above -1: gridCellOf truncates toward 0.
    auto unheld = [&](int c, float& lo, float& hi) {
        lo = c == 0 ? std::nextafter(-1.0f, 0.0f) : edges.low[static_cast<std::size_t>(c)];
        hi = edges.low[static_cast<std::size_t>(c) + 1];
    };
    MoveRanges& r = moveRanges[index];
    held(span.x0, r.edgeLo[0], r.edgeHi[0]);
    held(span.y0, r.edgeLo[1], r.edgeHi[1]);
    held(span.x1, r.edgeLo[2], r.edgeHi[2]);
    held(span.y1, r.edgeLo[3], r.edgeHi[3]);
    float hi = 0;
    unheld(cx, r.centreFrom[0], hi);
    r.centreFrom[2] = -std::nextafter(hi, -infinity);
    unheld(cy, r.centreFrom[1], hi);
    r.centreFrom[3] = -std::nextafter(hi, -infinity);
}

void ObjectGrid::unlinkCells(ServerObject& object) {
    GridEntry* e = entryOf(object);
    if (!e || !e->linked)
        return;
    const std::uint32_t index = object.gridEntry - 1;
    unlinkSlot(index, 0, CellList::Centre);
    if (!e->fixedBox) {
        for (int slot = 1; slot <= e->boxLinks; ++slot)
            unlinkSlot(index, slot, CellList::Box);
        e->boxLinks = 0;
    }
    // Only a linked box entry has move ranges.
    moveRanges[index] = MoveRanges{};
    e->linked = 0;
}

void ObjectGrid::refreshPlainMark(const ServerObject& object) {
    if (object.gridEntry != 0 && object.gridEntry <= entries.size() &&
        entries[object.gridEntry - 1].object == &object) {
        plainMarks[object.gridEntry - 1] = plainTarget(object) ? 1 : 0;
        refreshSeekable(object.gridEntry - 1);
    }
}

bool ObjectGrid::isLinked(const ServerObject& object) const {
    if (object.gridEntry == 0 || object.gridEntry > entries.size())
        return false;
    return entries[object.gridEntry - 1].linked != 0;
}

void ObjectGrid::releaseEntry(ServerObject& object) {
    GridEntry* e = entryOf(object);
    if (!e)
        return;
    const std::uint32_t index = object.gridEntry - 1;
    unlinkCells(object);
    if (e->list == 1) {
        unlinkList(index);
        object.referenceId = 0;
    } else if (e->list == 2) {
        unlinkList(index);
    }
    e->inUse = 0;
    e->object = nullptr;
    queryEntries[index].object = nullptr;
    releasedEntries.push_back(index);
    object.gridEntry = 0;
}

void ObjectGrid::addWaypoint(std::uint32_t number, float x, float y) {
    if (number == 0)
        return;
    if (waypointNext.size() < number)
        waypointNext.resize(number, 0);
    const int cx = gridCellOf(x), cy = gridCellOf(y);
    if (cx < 0 || cx >= gridCells || cy < 0 || cy >= gridCells)
        return;
    std::uint32_t& head = cells[static_cast<std::size_t>(cx * gridCells + cy)][2];
    waypointNext[number - 1] = static_cast<std::int32_t>(head);
    head = number;
}

void ObjectGrid::noteRestless(const ServerObject& object) {
    // A world whose objects pass does not run (paused, or never stepped)
    // keeps one note an object.
    if (restless.size() >= 2 * entries.size() + 1024) {
        std::sort(restless.begin(), restless.end());
        restless.erase(std::unique(restless.begin(), restless.end()), restless.end());
    }
    restless.push_back(object.id);
}

void ObjectGrid::unlinkList(std::uint32_t index) {
    GridEntry& e = entries[index];
    if (e.object)
        noteRestless(*e.object);
    std::uint32_t& head = e.list == 1 ? updateListHead : missileListHead;
    if (e.listPrev != 0)
        entries[e.listPrev - 1].listNext = e.listNext;
    else
        head = e.listNext;
    if (e.listNext != 0)
        entries[e.listNext - 1].listPrev = e.listPrev;
    e.listNext = e.listPrev = 0;
    e.list = 0;
}

void ObjectGrid::pushList(std::uint32_t index, std::uint8_t which) {
    GridEntry& e = entries[index];
    std::uint32_t& head = which == 1 ? updateListHead : missileListHead;
    e.list = which;
    e.listPrev = 0;
    e.listNext = head;
    if (head != 0)
        entries[head - 1].listPrev = index + 1;
    head = index + 1;
}

void ObjectGrid::enterUpdateList(ServerObject& object) {
    const std::uint32_t index = entryOf(object) ? object.gridEntry - 1 : allocateEntry(object);
    if (entries[index].list != 0)
        return;
    pushList(index, 1);
    object.referenceId = 0;
}

void ObjectGrid::enterMissileList(ServerObject& object) {
    const std::uint32_t index = entryOf(object) ? object.gridEntry - 1 : allocateEntry(object);
    if (entries[index].list != 0)
        return;
    pushList(index, 2);
}

void ObjectGrid::appendList(ServerObject* const* objects, std::size_t count, std::uint8_t which) {
    std::uint32_t& head = which == 1 ? updateListHead : missileListHead;
    std::uint32_t tail = head;
    while (tail != 0 && entries[tail - 1].listNext != 0)
        tail = entries[tail - 1].listNext;
    for (std::size_t i = 0; i < count; ++i) {
        ServerObject& object = *objects[i];
        const std::uint32_t index = entryOf(object) ? object.gridEntry - 1 : allocateEntry(object);
        GridEntry& e = entries[index];
        if (e.list != 0)
            continue;
        e.list = which;
        e.listNext = 0;
        e.listPrev = tail;
        if (tail != 0)
            entries[tail - 1].listNext = index + 1;
        else
            head = index + 1;
        tail = index + 1;
    }
}

void ObjectGrid::appendToUpdateList(ServerObject* const* objects, std::size_t count) {
    appendList(objects, count, 1);
}

void ObjectGrid::appendToMissileList(ServerObject* const* objects, std::size_t count) {
    appendList(objects, count, 2);
}

GridEntry* ObjectGrid::leaveUpdateList(ServerObject& object) {
    GridEntry* e = entryOf(object);
    if (!e || e->list != 1)
        return nullptr;
    unlinkList(object.gridEntry - 1);
    object.referenceId = 0;
    return e;
}

// World operations built on the grid.

namespace {

// shapeBox, inline in the moves.
[[gnu::always_inline]] inline GridBox boxOfShape(const ServerObject& object, float x, float y) {
    switch (object.shapeKind) {
        case 1:
            return {x, y, x, y};
        case 2: {
            const float r = object.shapeRadius;
            return {x - r, y - r, x + r, y + r};
        }
        case 3: {
            const double w = static_cast<double>(object.shapeWidth) * static_cast<double>(0.35355f);
            const double h = static_cast<double>(object.shapeHeight) * static_cast<double>(0.35355f);
            const float half = static_cast<float>(w + h);
            const float low = static_cast<float>(-w - h);
            return {x + low, y + low, x + half, y + half};
        }
        default:
            return {};
    }
}

// moveWithinCells for a linked box entry whose new box edges and centre
// (x, y) lie in its move ranges, as most steps do: the same lists and box,
// with no cell computed. False, changing nothing, otherwise. Inline in
// World::moveObject, which makes most of the moves.
[[gnu::always_inline]] inline bool moveInRanges(ObjectGrid& grid, ServerObject& object, const GridBox& box, float x,
                                                float y) {
    if (object.gridEntry == 0 || object.gridEntry > grid.entries.size())
        return false;
    const std::uint32_t index = object.gridEntry - 1;
    // An entry not linked, or of a fixed box, has empty ranges.
    const ObjectGrid::MoveRanges& r = grid.moveRanges[index];
    // Ordered comparisons: a NaN edge or centre is in no range.
#if defined(__SSE2__)
    const __m128 edges = _mm_loadu_ps(&box.minX);
    const __m128 edgesIn = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(r.edgeLo.data()), edges),
                                      _mm_cmplt_ps(edges, _mm_loadu_ps(r.edgeHi.data())));
    // The centre as (x, y, -x, -y).
    const __m128 xy = _mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y));
    const __m128 centre = _mm_movelh_ps(xy, _mm_xor_ps(xy, _mm_set1_ps(-0.0f)));
    const __m128 in = _mm_and_ps(edgesIn, _mm_cmple_ps(_mm_loadu_ps(r.centreFrom.data()), centre));
    if (_mm_movemask_ps(in) != 0xF)
        return false;
#else
    const std::array<float, 4> edges{box.minX, box.minY, box.maxX, box.maxY};
    for (std::size_t k = 0; k < 4; ++k)
        if (!(r.edgeLo[k] <= edges[k] && edges[k] < r.edgeHi[k]))
            return false;
    if (!(r.centreFrom[0] <= x && r.centreFrom[1] <= y && r.centreFrom[2] <= -x && r.centreFrom[3] <= -y))
        return false;
#endif
    moveInPlace(grid, index, box);
    return true;
}

} // namespace

GridBox shapeBox(const ServerObject& object, float x, float y) {
    return boxOfShape(object, x, y);
}

void World::linkObject(ServerObject& object, const GridBox* box, float x, float y) {
    if (object.deleted || (object.flags & DESTROYED) || object.holderId != 0 || objectGrid.isLinked(object))
        return;
    const bool missile = (object.classes & MISSILE) != 0;
    const GridBox b = (box && missile) ? *box : shapeBox(object, x, y);
    objectGrid.placeEntry(object, b, missile, x, y);
}

namespace {

// World::moveObject past its first test, out of line so that the moves that
// stay in their ranges save no more registers than they use.
[[gnu::noinline]] void moveOutOfRanges(World& world, ServerObject& object, const GridBox* box, float x, float y) {
    ObjectGrid& objectGrid = world.objectGrid;
    const int cx = gridCellOf(x), cy = gridCellOf(y);
    const bool inside = cx >= 0 && cx < gridCells && cy >= 0 && cy < gridCells;
    // Most moves stay in the same cells: the lists come out as unlinking
    // and linking again would leave them, for less work.
    if (inside && !object.deleted && !(object.flags & DESTROYED) && object.holderId == 0) {
        const bool missile = (object.classes & MISSILE) != 0;
        const GridBox b = (box && missile) ? *box : shapeBox(object, x, y);
        if (objectGrid.moveWithinCells(object, b, missile, cx, cy))
            return;
    }
    objectGrid.unlinkCells(object);
    if (!inside) {
        world.deleteObject(object);
        return;
    }
    world.linkObject(object, box, x, y);
}

} // namespace

void World::moveObject(ServerObject& object, const GridBox* box, float x, float y) {
    objectGrid.noteRestless(object);
    // Most steps keep every edge and the centre in its cell.
    if (!(object.classes & MISSILE) && !object.deleted && !(object.flags & DESTROYED) && object.holderId == 0 &&
        moveInRanges(objectGrid, object, boxOfShape(object, x, y), x, y))
        return;
    moveOutOfRanges(*this, object, box, x, y);
}

void World::unlinkObject(ServerObject& object) {
    if (object.classes & MISSILE)
        return;
    objectGrid.enterUpdateList(object);
}

void World::updateGrid() {
    auto& grid = objectGrid;
    grid.freeEntries.insert(grid.freeEntries.end(), grid.releasedEntries.begin(), grid.releasedEntries.end());
    grid.releasedEntries.clear();
    for (std::uint32_t id : takeNewObjectIds()) {
        ServerObject* stored = storedObject(id);
        if (!stored)
            continue;
        ServerObject& o = *stored;
        o.unplaced = 0;
        if (o.holderId != 0 || (o.flags & DESTROYED) || o.deleted)
            continue;
        if (o.classes & MISSILE)
            grid.enterMissileList(o);
        else if ((o.updating || o.vx != 0 || o.vy != 0) && !(o.classes & DOOR))
            grid.enterUpdateList(o);
        linkObject(o, nullptr, o.x, o.y);
        if (o.collides && !(o.classes & MISSILE))
            seams->motion->queueContact(*this, o);
    }
}

} // namespace qor::server
