#pragma once

// Random edits over a document, of every op kind, most of them valid and
// some bound to fail: for the property test and its fixture.

#include "mapedit/edits/edit.h"

#include <algorithm>
#include <iterator>
#include <random>

namespace qor::mapedit::testing {

class RandomEdits {
public:
    explicit RandomEdits(std::uint32_t seed) : rng_(seed) {}

    Edit edit(const MapDocument& doc) {
        Edit e;
        e.label = "random";
        const int n = 1 + below(3);
        for (int i = 0; i < n; ++i)
            e.ops.push_back(op(doc, static_cast<std::size_t>(below(static_cast<int>(opKindCount)))));
        return e;
    }

    Op op(const MapDocument& doc, std::size_t kind) {
        switch (kind) {
            case 0:
                return WallsOp{list<WallChange>([&] { return wallChange(doc); })};
            case 1:
                return TilesOp{list<TileChange>([&] { return tileChange(); })};
            case 2: {
                AddObjectsOp o;
                std::uint32_t id = doc.nextObjectId;
                for (int i = 0, n = 1 + below(3); i < n; ++i) {
                    ObjectEntry e{chance(10) ? someObject(doc) : id++, objectLike(doc)};
                    e.object.carrier = chance(40)                         ? 0
                                       : chance(50) && !o.objects.empty() ? o.objects.back().id
                                                                          : someObjectOrMissing(doc);
                    o.objects.push_back(std::move(e));
                }
                return o;
            }
            case 3:
                return RemoveObjectsOp{list<std::uint32_t>([&] { return someObjectOrMissing(doc); })};
            case 4:
                return ReplaceObjectsOp{list<ObjectEntry>([&] {
                    ObjectEntry e{someObjectOrMissing(doc), objectLike(doc)};
                    e.object.carrier = chance(50) ? 0 : someObject(doc);
                    return e;
                })};
            case 5:
                return MoveObjectsOp{list<ObjectMove>([&] {
                    return ObjectMove{someObjectOrMissing(doc), static_cast<float>(below(5888)), 0.5f * below(11776)};
                })};
            case 6:
                return WaypointsOp{list<WaypointChange>([&] { return waypointChange(doc); })};
            case 7: {
                map::MapInfo info = doc.info;
                info.title[0] = static_cast<char>('A' + below(26));
                info.gameTypes = static_cast<std::uint32_t>(below(1 << 16));
                return MapInfoOp{info};
            }
            case 8:
                return AmbientOp{
                    {1, static_cast<std::uint32_t>(below(256)), static_cast<std::uint32_t>(below(256)), 7}};
            case 9:
                return MapIntroOp{{1, text(), 0}};
            case 10:
                return DebugDataOp{{1, {{text(), text()}}}};
            case 11: {
                PolygonsOp o;
                o.points = list<map::PolygonPoint>([&] {
                    return map::PolygonPoint{static_cast<std::uint32_t>(1 + below(9)), static_cast<float>(below(999)),
                                             3};
                });
                o.polygons = list<Polygon>([&] {
                    Polygon p;
                    p.name = text();
                    p.minimapGroup = 100;
                    p.corners = {1, 2, 3};
                    p.flags = static_cast<std::uint32_t>(below(2));
                    return p;
                });
                o.ids = ids(o.polygons.size());
                return o;
            }
            case 12: {
                GroupsOp o;
                o.groups = list<map::Group>([&] {
                    map::Group g;
                    g.name = text();
                    g.kind = static_cast<std::uint8_t>(below(2) * 3);
                    g.id = static_cast<std::uint32_t>(below(50));
                    g.members = {1, 2};
                    return g;
                });
                o.ids = ids(o.groups.size());
                return o;
            }
            case 13:
                return ScriptObjectOp{{1, std::vector<std::uint8_t>(static_cast<std::size_t>(below(20)), 0x5A)}};
            case 14: {
                std::vector<std::string> names = doc.sections;
                std::shuffle(names.begin(), names.end(), rng_);
                names.resize(static_cast<std::size_t>(below(static_cast<int>(names.size()) + 1)));
                if (chance(30))
                    names.push_back("AmbientData");
                return SectionsOp{names};
            }
            default:
                return ScriptSourceOp{chance(30) ? std::optional<std::string>() : text()};
        }
    }

private:
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }

    template <class T, class Make>
    std::vector<T> list(Make make) {
        std::vector<T> out;
        for (int i = 0, n = below(4); i < n; ++i)
            out.push_back(make());
        return out;
    }

    std::string text() { return std::string(static_cast<std::size_t>(below(6)), static_cast<char>('a' + below(26))); }

    // Mostly none (kept by position), sometimes ids that may repeat.
    std::vector<std::uint32_t> ids(std::size_t n) {
        std::vector<std::uint32_t> out;
        if (chance(60))
            return out;
        for (std::size_t i = 0; i < n + (chance(10) ? 1 : 0); ++i)
            out.push_back(static_cast<std::uint32_t>(below(12)));
        return out;
    }

    std::uint32_t someObject(const MapDocument& doc) {
        if (doc.objects.empty())
            return 1;
        auto it = doc.objects.begin();
        std::advance(it, below(static_cast<int>(doc.objects.size())));
        return it->first;
    }
    std::uint32_t someObjectOrMissing(const MapDocument& doc) {
        return chance(8) ? doc.nextObjectId + 50 : someObject(doc);
    }
    // A copy of one of the document's objects (a real record of its kind).
    DocObject objectLike(const MapDocument& doc) {
        if (doc.objects.empty()) {
            DocObject o;
            o.typeName = "Barrel";
            o.header.detailsFlag = 0;
            return o;
        }
        DocObject o = doc.objects.at(someObject(doc));
        o.header.x = static_cast<float>(below(5000));
        o.order = static_cast<std::uint64_t>(below(5));
        return o;
    }

    WallChange wallChange(const MapDocument& doc) {
        WallChange c;
        if (!doc.walls.empty() && chance(50)) {
            auto it = doc.walls.begin();
            std::advance(it, below(static_cast<int>(doc.walls.size())));
            c.cell = it->first;
        } else {
            c.cell = {static_cast<std::uint8_t>(chance(5) ? 255 : below(255)), static_cast<std::uint8_t>(below(256))};
        }
        if (chance(30))
            return c;
        WallState& s = c.state.emplace();
        s.wall.facing = static_cast<std::uint8_t>(below(13));
        s.wall.material = static_cast<std::uint8_t>(below(3));
        s.wall.minimapGroup = 100;
        s.hasSecret = chance(30);
        s.secret.wait = static_cast<std::uint32_t>(below(9));
        s.destructable = chance(30);
        s.window = chance(30);
        c.secretIndex = below(5) - 1;
        c.destructableIndex = below(5) - 1;
        c.windowIndex = below(5) - 1;
        return c;
    }

    TileChange tileChange() {
        TileChange c;
        c.y = static_cast<std::int16_t>(below(256) - 1);
        c.x = static_cast<std::int16_t>(below(128) * 2 + ((c.y % 2 + 2) % 2));
        if (chance(5))
            c.x = static_cast<std::int16_t>(c.x + 1);
        if (chance(25))
            return c;
        map::FloorTile& t = c.tile.emplace();
        t.tile = static_cast<std::uint8_t>(below(2));
        t.variation = static_cast<std::uint16_t>(below(4));
        if (chance(30))
            t.edges.push_back({0, 1, 0, static_cast<std::uint8_t>(below(8))});
        return c;
    }

    WaypointChange waypointChange(const MapDocument& doc) {
        WaypointChange c;
        const auto& list = doc.wayPoints.waypoints;
        c.id = !list.empty() && chance(60) ? list[static_cast<std::size_t>(below(static_cast<int>(list.size())))].id
                                           : static_cast<std::uint32_t>(1000 + below(5));
        c.index = below(static_cast<int>(list.size()) + 3) - 1;
        if (chance(25))
            return c;
        map::Waypoint& w = c.waypoint.emplace();
        w.id = c.id;
        w.x = static_cast<float>(below(5888));
        w.name = text();
        w.flags = 1;
        return c;
    }

    std::mt19937 rng_;
};

} // namespace qor::mapedit::testing
