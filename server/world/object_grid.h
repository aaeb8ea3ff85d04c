#pragma once

// The world's spatial index: 70 x 70 cells of 85 units, each with a list of
// the objects whose centre lies in it and a list of the objects whose box
// covers it (the first four cells of the box only), plus a list of
// waypoints; and the world's two update lists (objects that act each frame,
// and missiles). Lists link entries by value, so the entry vector may grow
// and queries never allocate.

#include "server/world/server_object.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::server {

inline constexpr int gridCells = 70;
inline constexpr float gridCellSize = 85.0f;

struct GridBox {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const GridBox&) const = default;
};

// The cell a link lies in; the grid's linkNext and linkPrev hold its
// neighbours in the list.
struct CellLink {
    std::int16_t cx = 0, cy = 0;
};

struct GridEntry {
    ServerObject* object = nullptr;
    GridBox box;
    std::array<CellLink, 5> links{}; // 0 centre, 1 to 4 box
    std::uint32_t listNext = 0, listPrev = 0;
    std::uint8_t boxLinks = 0;
    std::uint8_t list = 0; // 0 none, 1 update list, 2 missile list
    std::uint8_t linked = 0;
    std::uint8_t fixedBox = 0;
    std::uint8_t inUse = 0;
};

// A world coordinate's cell (may lie outside 0..69).
int gridCellOf(float c) noexcept;

// The cells of a box's edges, each held to 0..69 as the grid's lists hold
// them (a NaN, infinite or far edge counts as cell 0, as gridCellOf's
// out-of-range answer does once held).
struct GridCellSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const GridCellSpan&) const = default;
};
// The least float of each unheld cell from 1 to 70 (low[c]) and the least
// non-negative float past the range gridCellOf answers in (far), found once
// so that they follow gridCellOf exactly.
struct GridCellEdges {
    std::array<float, gridCells + 1> low{};
    float far = 0;
};
GridCellEdges findGridCellEdges() noexcept;
// Inline: the contact step's query asks for a cell's least float in most
// cells it walks.
inline const GridCellEdges& gridCellEdges() noexcept {
    static const GridCellEdges edges = findGridCellEdges();
    return edges;
}
// The least float whose cell, held to the grid, is c or more, for c from
// 1 to 69: a box's edge below it lies in an earlier cell.
inline float gridCellLow(int c) noexcept {
    return gridCellEdges().low[static_cast<std::size_t>(c)];
}

// Inline: every query and link starts here.
inline GridCellSpan gridCellsOf(const GridBox& box) noexcept {
#if defined(__SSE2__)
    // The four edges at once. Held to the grid, gridCellOf's answer is the
    // truncated scaled edge when that lies in [0, 2^31) and 0 otherwise: a
    // negative edge truncates to at most 0, and NaN, infinite and far edges
    // take its out-of-range answer. The scaling is the same double product.
    const __m128 edges = _mm_loadu_ps(&box.minX);
    const __m128d scale = _mm_set1_pd(static_cast<double>(0.0117647061124444f));
    const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(2147483648.0), last = _mm_set1_pd(gridCells - 1);
    auto cells = [&](__m128 two) {
        const __m128d v = _mm_mul_pd(_mm_cvtps_pd(two), scale);
        const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(v, zero), _mm_cmplt_pd(v, top));
        return _mm_cvttpd_epi32(_mm_and_pd(_mm_min_pd(v, last), inRange));
    };
    alignas(16) int out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out),
                    _mm_unpacklo_epi64(cells(edges), cells(_mm_movehl_ps(edges, edges))));
    return {out[0], out[1], out[2], out[3]};
#else
    auto held = [](float c) {
        const int cell = gridCellOf(c);
        return cell < 0 ? 0 : (cell > gridCells - 1 ? gridCells - 1 : cell);
    };
    return {held(box.minX), held(box.minY), held(box.maxX), held(box.maxY)};
#endif
}

class ObjectGrid {
public:
    enum class CellList { Centre = 0, Box = 1 };

    std::vector<GridEntry> entries;
    std::vector<std::uint32_t> freeEntries;
    std::vector<std::uint32_t> releasedEntries;
    // Cell (cx, cy) is number cx * 70 + cy: centre head, box head, waypoint head,
    // seekable head (seekNext).
    std::vector<std::array<std::uint32_t, 4>> cells = std::vector<std::array<std::uint32_t, 4>>(gridCells * gridCells);
    // Bit cx of filledRows[list][cy] is set exactly while cell (cx, cy)'s
    // centre (list 0) or box (list 1) list is not empty, so that a query
    // steps over the empty cells of a row, which are most of a wide box's.
    // Written only where a list's head is: at a link and an unlink.
    std::array<std::array<std::array<std::uint64_t, 2>, gridCells>, 2> filledRows{};
    std::int32_t queryDepth = 0;
    // The last query's stamp. An entry is stamped by each query that passes
    // it; a fresh entry holds 0, which no query uses. When the count comes
    // round, every stamp is cleared, so that no entry holds a stamp of long
    // ago that a query would take for its own.
    std::uint32_t queryStamp = 0;
    std::uint32_t restartQueryStamps();
    // What a query reads, beside the entries so that it walks small arrays
    // rather than whole entries: linkNext[v - 1] is the link value after link
    // value v (entry (v - 1) / 5, slot (v - 1) % 5) in its list, 0 at the
    // end, and queryEntries[e] holds entry e's box, the stamp of the last
    // query that met it and its object, so that a query that meets an entry
    // reads one small record. They are written only where the entries'
    // links, boxes and objects are. classes is the object's classes as they
    // were when it was last placed: an object's classes are set when it is
    // made, before it is linked, and not changed while it is linked, so a
    // query for some classes skips the others without reading their objects.
    struct QueryEntry {
        GridBox box;
        std::uint32_t stamp = 0;
        std::uint32_t classes = 0;
        ServerObject* object = nullptr;
    };
    std::vector<std::uint32_t> linkNext;
    std::vector<QueryEntry> queryEntries;
    // plainMarks[e] is 1 while entry e's object is a plain target (no side,
    // no master, of no kind with rules of its own), which no plain attacker
    // takes for an enemy: the enemy searches of the plain crowd pass them by
    // this small array without reading their objects. Set at every link and
    // move of the entry and at every change of its object's owner, the only
    // things that change what it answers once the object is made.
    std::vector<std::uint8_t> plainMarks;
    // shadowMarks[e] is 1 while entry e's object casts a shadow (SHADOW): set
    // when it is placed, as classes are, since the flag is its type's, set
    // when it is made and never changed after. A line of sight's search for
    // what blocks it passes the others by this array without reading them.
    std::vector<std::uint8_t> shadowMarks;
    // The box links of shadow-casting entries, per cell, with a bit per cell
    // holding any, kept as the seekable ones are: the search for what blocks
    // a line of sight steps over the other cells, whose objects it would
    // pass by their marks alone. Most maps have few such objects.
    std::vector<std::uint16_t> shadowLinks = std::vector<std::uint16_t>(gridCells * gridCells);
    std::array<std::array<std::uint64_t, 2>, gridCells> shadowRows{};
    // The centre links of missiles, per cell, with a bit per cell holding
    // any, kept as the shadow casters' box links are: a search for the
    // missiles about a point steps over the cells of the crowd that hold
    // none, whose objects it would pass by class alone.
    std::vector<std::uint16_t> missileLinks = std::vector<std::uint16_t>(gridCells * gridCells);
    std::array<std::array<std::uint64_t, 2>, gridCells> missileRows{};
    // Sets a linked object's plain mark and seekable flag again: after a
    // change of its owner or side, and after its death or its rising (a
    // search passing it by must find it again once it lives; a death left
    // unmarked only keeps a dead creature in the lists, which the searches
    // pass as they pass any dead object).
    void refreshPlainMark(const ServerObject& object);
    // The box links a plain attacker's search may meet: seekable[e] is 1
    // while entry e is a creature or player without a plain mark, unless it
    // is a dead creature (not a player), which no enemy search takes, and
    // seekableLinks counts, per cell (cx * 70 + cy), the box links of such
    // entries, with seekableRows a bit per cell holding any (as filledRows
    // for the box lists). The search steps over the other cells: what lies
    // in them is passed by class, by mark or as dead alone, so it meets the
    // rest in the same order. Kept wherever a box link or a plain mark
    // changes and where a creature dies or rises (refreshPlainMark).
    std::vector<std::uint8_t> seekable;
    // The seekable box links of each cell in a list of their own, headed at
    // the cell's fourth head: seekNext[v - 1] is the seekable link after
    // link value v, seekPrev[v - 1] the one before (0 at the ends). A cell's
    // list holds its box list's seekable links in the box list's order, so
    // a plain attacker's search reads only what it may pick, as it would
    // meet them in the whole list.
    std::vector<std::uint32_t> seekNext, seekPrev;
    std::vector<std::uint16_t> seekableLinks = std::vector<std::uint16_t>(gridCells * gridCells);
    std::array<std::array<std::uint64_t, 2>, gridCells> seekableRows{};
    // Whether entry index is a creature or player without a plain mark and
    // not a dead creature.
    bool shouldBeSeekable(std::uint32_t index) const;
    // Sets entry index's seekable flag from its classes and plain mark,
    // counting its box links in or out when it changes while linked.
    void refreshSeekable(std::uint32_t index);
    // linkPrev[v - 1] is the link value before link value v in its list (0
    // at the head), kept only here: moving a link to its head writes the
    // neighbours' back links without finding their entries.
    std::vector<std::uint32_t> linkPrev;
    // What queryForStillCells reads of a cell's list: its entries' boxes
    // and objects, packed in list order, taken when first asked for since
    // the last change. linkGeneration moves at every link, unlink and change
    // of a box, so a snapshot of the current generation is the list as it
    // is; the snapshots of one generation share the columns, emptied when the
    // generation moves on. Each box edge has a column of its own and each
    // snapshot starts at a multiple of four and is padded with NaN boxes,
    // which meet nothing, to four or, past four, to a multiple of eight, so
    // that four boxes (or eight) are tested at once. A query over several
    // cells meets each entry once by where its box's low edges lie, without
    // marking it.
    struct SnapshotColumns {
        std::vector<float> minX, minY, maxX, maxY;
        std::vector<ServerObject*> object;
        // The length in use; past it the columns are room kept for later
        // generations, so that taking a snapshot writes in place.
        std::uint32_t used = 0;
    };
    struct CellSnapshot {
        std::uint32_t generation = 0, first = 0, count = 0;
    };
    std::vector<CellSnapshot> snapshots = std::vector<CellSnapshot>(gridCells * gridCells * 2);
    SnapshotColumns snapshotColumns;
    std::uint32_t snapshotGeneration = 0; // the generation snapshotColumns holds
    std::uint32_t linkGeneration = 1;
    // Per entry, the ranges its box edges (minX, minY, maxX, maxY) and
    // centre (x, y) may take while it keeps its cells: an edge e is in range
    // when edgeLo <= e < edgeHi, and then lies in the cell its link holds; a
    // centre is in the unheld cell of its centre link when (x, y, -x, -y) is
    // at least centreFrom, whose last two are the negated greatest floats
    // below the cell's ends, so that one comparison holds both sides. Set
    // whenever a box entry is linked or moved; a move that stays in range
    // needs no cell arithmetic. An empty range (lo = hi = 0) holds nothing.
    struct MoveRanges {
        std::array<float, 4> edgeLo{}, edgeHi{};
        std::array<float, 4> centreFrom{};
    };
    std::vector<MoveRanges> moveRanges;
    std::uint32_t updateListHead = 0;
    std::uint32_t missileListHead = 0;
    // The ids of the objects placed, moved or taken off a list since the
    // objects pass last committed positions, repeats and all. With the two
    // lists it is what that pass's walks of positions visit: an object that
    // rests off the lists is on none of them and costs a frame nothing.
    std::vector<std::uint32_t> restless;
    void noteRestless(const ServerObject& object);
    std::vector<std::int32_t> waypointNext;

    std::uint32_t allocateEntry(ServerObject& object);
    GridEntry* entryOf(const ServerObject& object);
    void linkSlot(std::uint32_t entry, int slot, int cx, int cy, CellList list);
    void unlinkSlot(std::uint32_t entry, int slot, CellList list);
    void placeEntry(ServerObject& object, const GridBox& box, bool fixed, float x, float y);
    // A linked object's move to a box and a centre in cell (cx, cy), held to
    // the grid, in the same cells as before: each of its links goes to the
    // head of its list, as unlinking and placing it anew would leave it, and
    // the box is replaced. False, changing nothing, when a cell or the kind
    // of box differs.
    bool moveWithinCells(ServerObject& object, const GridBox& box, bool fixed, int cx, int cy);
    void unlinkCells(ServerObject& object);
    bool isLinked(const ServerObject& object) const;
    // Inline: the contact step asks it twice for every candidate.
    const GridBox* boxOf(const ServerObject& object) const {
        if (object.gridEntry == 0 || object.gridEntry > entries.size())
            return nullptr;
        return &entries[object.gridEntry - 1].box;
    }
    void releaseEntry(ServerObject& object);
    void addWaypoint(std::uint32_t number, float x, float y);

    void enterUpdateList(ServerObject& object);
    void enterMissileList(ServerObject& object);
    void appendToUpdateList(ServerObject* const* objects, std::size_t count);
    void appendToMissileList(ServerObject* const* objects, std::size_t count);
    GridEntry* leaveUpdateList(ServerObject& object);

    // A query over a box: calls visit(object) for each object whose box (or,
    // for centre queries, whose centre entry) touches the query box, each
    // once, rows by increasing y, cells by increasing x, newest first within a
    // cell. Returns false (visiting nothing) when a query is already running.
    // visit returns false to stop early.
    template <class Visit>
    bool query(const GridBox& box, CellList list, Visit&& visit) {
        return walk<false>(box, list, 0, visit);
    }
    // The same query visiting only the objects of one of the classes, in
    // the same order; the others are passed as if visited and let be.
    template <class Visit>
    bool query(const GridBox& box, CellList list, std::uint32_t classes, Visit&& visit) {
        return walk<true>(box, list, classes, visit);
    }
    // The same query passing by the plain targets too (plainMarks), in the
    // same order: a plain attacker's search for enemies.
    template <class Visit>
    bool queryPastPlainTargets(const GridBox& box, CellList list, std::uint32_t classes, Visit&& visit) {
        return walk<true, true>(box, list, classes, visit);
    }
    // The same query visiting only the objects that cast shadows
    // (shadowMarks), in the same order.
    template <class Visit>
    bool queryShadowCasters(const GridBox& box, CellList list, Visit&& visit) {
        return walk<false, false, true>(box, list, 0, visit);
    }
    // The centre query visiting only missiles, in the same order (as
    // query(box, CellList::Centre, MISSILE, visit)).
    template <class Visit>
    bool queryMissiles(const GridBox& box, Visit&& visit) {
        return walk<true, false, false, true>(box, CellList::Centre, object_class::MISSILE, visit);
    }
    // The same query for visits that never link, unlink, delete or re-box an
    // object (the contact step's pair rules): every object met is found
    // first, from the cells' snapshots, and visited after, in the same
    // order, which is only the same as query while no visit changes a list.
    template <class Visit>
    bool queryForStillCells(const GridBox& box, CellList list, Visit&& visit);

    // Finds what queryForStillCells visits, in its order, into
    // stillHitObjects; returns how many. The widest form the processor
    // keeps, chosen before main; the four-wide form too, which the tests
    // hold to the same answers.
    using StillHits = std::uint32_t (*)(ObjectGrid& grid, const GridBox& box, CellList list);
    static const StillHits stillHits;
    static const StillHits fourWideStillHits;
    // As long as entries: no entry is met twice by one query.
    std::vector<ServerObject*> stillHitObjects;

    // Cell (cx, cy)'s list as a snapshot of the current generation: its
    // first place in the columns and its padded length. Most asks find it
    // taken already, inline; takeSnapshot takes it.
    const CellSnapshot& cellSnapshot(int cx, int cy, CellList list) {
        const CellSnapshot& s =
            snapshots[static_cast<std::size_t>(cx * gridCells + cy) * 2 + static_cast<std::size_t>(list)];
        return s.generation == linkGeneration ? s : takeSnapshot(cx, cy, list);
    }
    [[gnu::noinline]] const CellSnapshot& takeSnapshot(int cx, int cy, CellList list);

    // The first cell from cx on along row cy whose list is not empty, or
    // gridCells when none is; cx lies in 0..gridCells.
    int nextFilledCell(CellList list, int cx, int cy) const noexcept {
        return nextSetCell(filledRows[static_cast<std::size_t>(list)][static_cast<std::size_t>(cy)], cx);
    }
    // The same for the cells holding a seekable box link.
    int nextSeekableCell(int cx, int cy) const noexcept {
        return nextSetCell(seekableRows[static_cast<std::size_t>(cy)], cx);
    }
    // The same for the cells holding a shadow-casting box link.
    int nextShadowCell(int cx, int cy) const noexcept {
        return nextSetCell(shadowRows[static_cast<std::size_t>(cy)], cx);
    }
    // The same for the cells holding a missile's centre link.
    int nextMissileCell(int cx, int cy) const noexcept {
        return nextSetCell(missileRows[static_cast<std::size_t>(cy)], cx);
    }
    static int nextSetCell(const std::array<std::uint64_t, 2>& row, int cx) noexcept {
        if (cx < 64) {
            if (const std::uint64_t low = row[0] >> cx; low != 0)
                return cx + std::countr_zero(low);
            cx = 64;
        }
        const std::uint64_t high = row[1] >> (cx - 64);
        return high != 0 ? cx + std::countr_zero(high) : gridCells;
    }

private:
    template <bool byClass, bool pastPlain = false, bool shadowsOnly = false, bool missilesOnly = false, class Visit>
    bool walk(const GridBox& box, CellList list, std::uint32_t classes, Visit& visit);
    // Starts a query over the box's cells, held to the grid: false,
    // starting nothing, while one runs.
    bool beginQuery(const GridBox& box, GridCellSpan& span) noexcept {
        if (queryDepth > 0)
            return false;
        queryDepth = 1;
        span = gridCellsOf(box);
        return true;
    }
    // Sets the entry's move ranges from the cells of its box and centre.
    void setMoveRanges(std::uint32_t index, const GridCellSpan& span, int cx, int cy);
    void unlinkList(std::uint32_t entry);
    void pushList(std::uint32_t entry, std::uint8_t which);
    void appendList(ServerObject* const* objects, std::size_t count, std::uint8_t which);
};

// The bounding box of the object's shape centred on (x, y): a point, the
// square round a circle, the square round a box turned 45 degrees.
GridBox shapeBox(const ServerObject& object, float x, float y);

template <bool byClass, bool pastPlain, bool shadowsOnly, bool missilesOnly, class Visit>
bool ObjectGrid::walk(const GridBox& box, CellList list, std::uint32_t classes, Visit& visit) {
    GridCellSpan span;
    if (!beginQuery(box, span))
        return false;
    std::uint32_t stamp = ++queryStamp;
    if (stamp == 0) [[unlikely]]
        stamp = restartQueryStamps();
    const int headIndex = static_cast<int>(list);
#if defined(__SSE2__)
    // The box test as four ordered comparisons, (minX, minY, -maxX, -maxY)
    // below (maxX, maxY, -minX, -minY) of the query box, so that a NaN
    // edge on either side meets nothing.
    const __m128 signs = _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f);
    const __m128 above = _mm_xor_ps(_mm_set_ps(box.minY, box.minX, box.maxY, box.maxX), signs);
    auto touches = [&](const GridBox& b) {
        return _mm_movemask_ps(_mm_cmplt_ps(_mm_xor_ps(_mm_loadu_ps(&b.minX), signs), above)) == 0xF;
    };
#else
    auto touches = [&](const GridBox& b) {
        return (b.minX < box.maxX) & (b.maxX > box.minX) & (b.minY < box.maxY) & (b.maxY > box.minY);
    };
#endif
    // A list is walked up to 64 entries at a time, each stamped as it is
    // passed and a bit kept for each entry met (not stamped before, its box
    // touching the query box), and then the entries met are visited: whether
    // an entry is met is not foreseeable, so one loop end a group costs less
    // than a branch an entry. That is the walk that visits as it goes while
    // no visit links, unlinks or re-boxes, each of which moves
    // linkGeneration on (an entry lies in a list once, so the stamps of one
    // group do not meet). When a visit does, the walk goes on from the link
    // after the entry just visited, as read before its visit, and the
    // entries passed beyond it are unstamped, as if not passed yet; so too
    // when a visit stops the query.
    // The arrays are indexed afresh at each step: a visit may add an entry
    // (an object entering the update list), which may move them.
    // A row's filled cells are asked again after each cell, since a visit
    // may fill or empty a cell ahead, as the cell's head would show.
    std::array<std::uint32_t, 64> passed, after, held;
    // A search past the plain targets for creatures and players only meets
    // seekable entries: it walks the cells' seekable lists, which hold them
    // in the box lists' order, and passes the rest unread. As in a box list,
    // a visit that changes the lists sends the walk on from the link after
    // the one visited, as read before the visit.
    const bool bySeekable =
        pastPlain && list == CellList::Box && (classes & ~(object_class::MONSTER | object_class::PLAYER)) == 0;
    const std::size_t headAt = bySeekable ? 3 : static_cast<std::size_t>(headIndex);
    // A search for shadow casters over the box lists meets entries only in
    // cells with a shadow-casting box link.
    const bool byShadow = shadowsOnly && list == CellList::Box;
    // A search for missiles over the centre lists meets entries only in
    // cells with a missile's centre link.
    const bool byMissile = missilesOnly && list == CellList::Centre;
    auto nextCell = [&](int cx, int cy) {
        if (bySeekable)
            return nextSeekableCell(cx, cy);
        if (byShadow)
            return nextShadowCell(cx, cy);
        if (byMissile)
            return nextMissileCell(cx, cy);
        return nextFilledCell(list, cx, cy);
    };
    bool going = true;
    for (int cy = span.y0; cy <= span.y1 && going; ++cy) {
        for (int cx = span.x0; going && (cx = nextCell(cx, cy)) <= span.x1; ++cx) {
            std::uint32_t v = cells[static_cast<std::size_t>(cx * gridCells + cy)][headAt];
            while (v != 0) {
                std::uint64_t met = 0;
                std::size_t n = 0;
                do {
                    const std::uint32_t e = (v - 1) / 5;
                    v = bySeekable ? seekNext[v - 1] : linkNext[v - 1];
                    QueryEntry& q = queryEntries[e];
                    passed[n] = e;
                    after[n] = v;
                    held[n] = q.stamp;
                    bool meets = touches(q.box) & (q.stamp != stamp);
                    if constexpr (byClass)
                        meets &= (q.classes & classes) != 0;
                    if constexpr (pastPlain)
                        meets &= plainMarks[e] == 0;
                    if constexpr (shadowsOnly)
                        meets &= shadowMarks[e] != 0;
                    met |= static_cast<std::uint64_t>(meets) << n;
                    q.stamp = stamp;
                    ++n;
                } while (v != 0 && n < 64);
                const std::uint32_t generation = linkGeneration;
                for (; met != 0; met &= met - 1) {
                    const std::size_t k = static_cast<std::size_t>(std::countr_zero(met));
                    going = visit(*queryEntries[passed[k]].object);
                    if (!going || linkGeneration != generation) {
                        // An entry the visit released and gave anew holds
                        // a fresh stamp, which is left as it is.
                        for (std::size_t j = k + 1; j < n; ++j)
                            if (QueryEntry& q = queryEntries[passed[j]]; q.stamp == stamp)
                                q.stamp = held[j];
                        v = after[k];
                        break;
                    }
                }
                if (!going)
                    break;
            }
        }
    }
    queryDepth = 0;
    return true;
}

template <class Visit>
bool ObjectGrid::queryForStillCells(const GridBox& box, CellList list, Visit&& visit) {
    if (queryDepth > 0)
        return false;
    queryDepth = 1;
    const std::uint32_t count = stillHits(*this, box, list);
    ServerObject* const* met = stillHitObjects.data();
    for (std::uint32_t k = 0; k < count; ++k)
        if (!visit(*met[k]))
            break;
    queryDepth = 0;
    return true;
}

} // namespace qor::server
