// Two session clients and a reference host on the fixture's Estate: random
// edits of objects, walls, tiles and waypoints, delivered after random
// delays. After every message a client shows the host's document at its
// sequence with its pending ops on top; at the end both show the host's.
#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/freshen_ids.h"
#include "mapedit/session/id_remap.h"
#include "reference_host.h"

#include <deque>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

// Random edits of objects, walls, tiles and waypoints over a member's
// document; new objects and waypoints take the next numbers the member
// sees, so that two members often claim the same ones.
class EditMaker {
public:
    explicit EditMaker(std::uint32_t seed) : rng_(seed) {}

    Edit edit(const MapDocument& doc) {
        switch (below(9)) {
            case 0:
                return walls(doc);
            case 1:
                return tiles();
            case 2:
            case 3:
                return add(doc);
            case 4:
                return pickObject(doc, [](std::uint32_t id) { return Op{RemoveObjectsOp{{id}}}; });
            case 5:
                return pickObject(doc, [&](std::uint32_t id) {
                    return Op{MoveObjectsOp{{{id, static_cast<float>(below(5000)), static_cast<float>(below(5000))}}}};
                });
            case 6:
                return pickObject(doc, [&](std::uint32_t id) {
                    DocObject o = doc.objects.at(id);
                    o.header.y = static_cast<float>(below(5000));
                    ReplaceObjectsOp r;
                    r.objects.push_back({id, std::move(o)});
                    return Op{r};
                });
            default:
                return waypoints(doc);
        }
    }

    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
    Edit walls(const MapDocument& doc) {
        WallsOp o;
        for (int i = 0, n = 1 + below(3); i < n; ++i) {
            WallChange c;
            c.cell = {static_cast<std::uint8_t>(20 + below(6)), static_cast<std::uint8_t>(20 + below(6))};
            if (below(3) != 0) {
                WallState& s = c.state.emplace();
                if (const auto* w = doc.walls.empty() ? nullptr : &doc.walls.begin()->second)
                    s.wall = *w;
                s.wall.x = c.cell.x;
                s.wall.y = c.cell.y;
                s.wall.facing = static_cast<std::uint8_t>(below(2));
                s.window = below(4) == 0;
            }
            o.changes.push_back(c);
        }
        return Edit{"Walls", {o}};
    }

    Edit tiles() {
        TilesOp o;
        for (int i = 0, n = 1 + below(3); i < n; ++i) {
            TileChange c;
            c.y = static_cast<std::int16_t>(40 + below(6));
            c.x = static_cast<std::int16_t>(40 + below(3) * 2 + (c.y % 2));
            if (below(4) != 0) {
                qor::map::FloorTile& t = c.tile.emplace();
                t.tile = static_cast<std::uint8_t>(below(2));
                t.variation = static_cast<std::uint16_t>(below(3));
            }
            o.changes.push_back(c);
        }
        return Edit{"Floor", {o}};
    }

    Edit add(const MapDocument& doc) {
        AddObjectsOp o;
        std::uint32_t id = doc.nextObjectId;
        std::uint32_t extent = doc.nextExtent();
        for (int i = 0, n = 1 + below(2); i < n; ++i) {
            DocObject b = barrel(static_cast<float>(below(5000)), static_cast<float>(below(5000)), extent++);
            if (i == 1 && below(2) == 0) {
                b.carrier = o.objects.back().id; // carried: its extent is its own business
            }
            o.objects.push_back({id++, std::move(b)});
        }
        Edit e{"Place", {o}};
        // Sometimes the same edit moves what it placed.
        if (below(3) == 0)
            e.ops.push_back(MoveObjectsOp{{{o.objects[0].id, 1, 2}}});
        return e;
    }

    template <class Make>
    Edit pickObject(const MapDocument& doc, Make make) {
        if (doc.objects.empty())
            return add(doc);
        auto it = doc.objects.begin();
        std::advance(it, below(static_cast<int>(doc.objects.size())));
        while (it->second.carrier != 0 && doc.objects.contains(it->second.carrier))
            it = doc.objects.find(it->second.carrier);
        return Edit{"Object", {make(it->first)}};
    }

    Edit waypoints(const MapDocument& doc) {
        const auto& list = doc.wayPoints.waypoints;
        WaypointsOp o;
        std::uint32_t highest = 0;
        for (const auto& w : list)
            highest = std::max(highest, w.id);
        const int what = list.empty() ? 0 : below(3);
        if (what == 0) {
            WaypointChange c;
            c.id = highest + 1;
            qor::map::Waypoint& w = c.waypoint.emplace();
            w.id = c.id;
            w.x = static_cast<float>(below(5000));
            w.flags = 1;
            if (!list.empty())
                w.links.push_back({list[static_cast<std::size_t>(below(static_cast<int>(list.size())))].id, 0x80});
            o.changes.push_back(c);
        } else {
            const auto& w = list[static_cast<std::size_t>(below(static_cast<int>(list.size())))];
            WaypointChange c;
            c.id = w.id;
            if (what == 1) {
                c.waypoint = w;
                c.waypoint->y = static_cast<float>(below(5000));
            }
            o.changes.push_back(c);
        }
        return Edit{"Waypoints", {o}};
    }

    std::mt19937 rng_;
};

struct Member {
    std::uint32_t id = 0;
    Packets toHost;
    std::unique_ptr<SessionClient> client;
};

void checkShown(const ReferenceHost& host, const Member& m) {
    const SessionClient& c = *m.client;
    if (!c.baseReceived() || !c.inStep())
        return;
    ASSERT_LT(c.sequence(), host.history.size());
    MapDocument expected = host.history[c.sequence()];
    for (const PendingOp& op : c.pending())
        apply(expected, op.made);
    ASSERT_TRUE(sameContent(c.shown(), expected)) << "member " << m.id << " at sequence " << c.sequence();
}

TEST(TwoClients, RandomEditsConvergeOnTheHostsDocument) {
    std::size_t commits = 0, rejected = 0, renumbered = 0, dropped = 0, own = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        ReferenceHost host(estate());
        EditMaker maker(seed);
        std::vector<Member> members(2);
        for (std::uint32_t i = 0; i < 2; ++i) {
            Member& m = members[i];
            m.id = i + 1;
            m.client = std::make_unique<SessionClient>(
                fixtureThings(), [&m](Bytes b, bool) { m.toHost.push_back(std::move(b)); }, std::filesystem::path{},
                testKeys());
            host.hello(m.id);
        }
        const auto step = [&](int action) {
            Member& m = members[static_cast<std::size_t>(maker.below(2))];
            SessionClient& c = *m.client;
            if (action < 3) {
                if (c.inStep())
                    c.submit(maker.edit(c.shown()));
            } else if (action == 3) {
                if (c.inStep() && maker.below(4) == 0)
                    c.requestLocks(maker.below(2) == 0 ? ElementKeys{}
                                                       : ElementKeys{elementKey(ElementKind::Wall, 20 + maker.below(6),
                                                                                20 + maker.below(6))});
            } else if (action < 7) {
                if (!m.toHost.empty()) {
                    host.receive(m.id, m.toHost.front());
                    m.toHost.pop_front();
                }
            } else {
                Packets& q = host.out[m.id];
                if (!q.empty()) {
                    c.readMessages(q.front());
                    q.pop_front();
                    if (c.helloReceived() && !c.joinSent())
                        c.join();
                    checkShown(host, m);
                    for (const SessionEvent& e : c.takeEvents()) {
                        dropped += e.kind == SessionEventKind::Dropped;
                        own += e.kind == SessionEventKind::OwnCommitted;
                        EXPECT_NE(e.kind, SessionEventKind::Notice) << e.text;
                    }
                }
            }
        };
        for (int i = 0; i < 1200 && !::testing::Test::HasFatalFailure(); ++i)
            step(maker.below(10));
        // Let everything arrive.
        for (bool busy = true; busy && !::testing::Test::HasFatalFailure();) {
            busy = false;
            for (Member& m : members) {
                while (!m.toHost.empty()) {
                    host.receive(m.id, m.toHost.front());
                    m.toHost.pop_front();
                    busy = true;
                }
            }
            for (Member& m : members) {
                Packets& q = host.out[m.id];
                while (!q.empty()) {
                    m.client->readMessages(q.front());
                    q.pop_front();
                    checkShown(host, m);
                    busy = true;
                }
            }
        }
        for (const Member& m : members) {
            EXPECT_TRUE(m.client->pending().empty()) << "seed " << seed;
            EXPECT_TRUE(m.client->inStep());
            EXPECT_TRUE(sameContent(m.client->shown(), host.working())) << "seed " << seed << " member " << m.id;
        }
        commits += host.history.size() - 1;
        rejected += host.rejected;
        renumbered += host.renumbered;
    }
    // The run took the interesting roads, not only the easy one.
    EXPECT_GT(commits, 300u);
    EXPECT_GT(renumbered, 20u);
    EXPECT_GT(rejected, 5u);
    EXPECT_GT(dropped, 5u);
    EXPECT_GT(own, 100u);
}

} // namespace
