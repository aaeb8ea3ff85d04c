// Two session clients editing the polygons and groups of one map through a
// host that merges those lists at every commit: concurrent additions both
// survive, the members converge, and an undo leaves the other's changes.
#include "mapedit/session/element_key.h"
#include "reference_host.h"

#include <memory>
#include <random>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace map = qor::map;

struct Member {
    std::uint32_t id = 0;
    Packets toHost;
    std::unique_ptr<SessionClient> client;
};

class Session {
public:
    explicit Session(const MapDocument& base) : host(base) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            Member& m = members[i];
            m.id = i + 1;
            m.client = std::make_unique<SessionClient>(
                fixtureThings(), [&m](Bytes b, bool) { m.toHost.push_back(std::move(b)); }, std::filesystem::path{},
                testKeys());
            host.hello(m.id);
        }
        settle();
    }

    SessionClient& client(std::size_t i) { return *members[i].client; }

    void toHost(std::size_t i) {
        Member& m = members[i];
        while (!m.toHost.empty()) {
            host.receive(m.id, m.toHost.front());
            m.toHost.pop_front();
        }
    }
    void toMember(std::size_t i) {
        Member& m = members[i];
        Packets& q = host.out[m.id];
        while (!q.empty()) {
            m.client->readMessages(q.front());
            q.pop_front();
            if (m.client->helloReceived() && !m.client->joinSent())
                m.client->join();
        }
    }
    void settle() {
        for (int round = 0; round < 8; ++round)
            for (std::size_t i = 0; i < 2; ++i) {
                toHost(i);
                toMember(i);
            }
    }

    ReferenceHost host;
    Member members[2];
};

map::Group group(std::string name, std::uint32_t id, std::vector<std::uint32_t> members = {}) {
    map::Group g;
    g.name = std::move(name);
    g.kind = map::groupOfObjects;
    g.id = id;
    g.members = std::move(members);
    return g;
}

Edit setGroups(const MapDocument& doc, std::vector<map::Group> groups, std::vector<std::uint32_t> keys) {
    return Edit{"Groups", {GroupsOp{doc.groupData.version, std::move(groups), std::move(keys), {}, {}}}};
}

// A member's new polygon under the next key it sees, with one corner point.
Edit addPolygon(const MapDocument& doc, const std::string& name, float x) {
    PolygonsOp o{doc.polygons.version, doc.polygons.points, doc.polygons.polygons, doc.polygonIds, {}, {}};
    std::uint32_t point = 1;
    for (const auto& p : o.points)
        point = std::max(point, p.id + 1);
    o.points.push_back({point, x, 10});
    Polygon polygon;
    polygon.name = name;
    polygon.minimapGroup = 100;
    polygon.corners = {point};
    o.polygons.push_back(polygon);
    o.ids.push_back(doc.nextPolygonId);
    return Edit{"Polygon", {o}};
}

std::vector<std::string> polygonNames(const MapDocument& doc) {
    std::vector<std::string> out;
    for (const Polygon& p : doc.polygons.polygons)
        out.push_back(p.name);
    return out;
}

std::vector<std::string> groupNames(const MapDocument& doc) {
    std::vector<std::string> out;
    for (const map::Group& g : doc.groupData.groups)
        out.push_back(g.name);
    return out;
}

MapDocument sharedGroup() {
    MapDocument doc = fiveBarrels();
    doc.groupData.groups = {group("shared", 1, {41})};
    doc.groupIds = {1};
    doc.nextGroupId = 2;
    doc.useSection("GroupData");
    doc.useSection("Polygons");
    return copyThroughSessionDocument(doc, fixtureThings());
}

TEST(TwoClientsMerge, ConcurrentAdditionsUnderOneKeyBothSurvive) {
    Session s(sharedGroup());
    ASSERT_TRUE(s.client(0).inStep() && s.client(1).inStep());
    ASSERT_TRUE(s.client(0).submit(addPolygon(s.client(0).shown(), "one", 10)));
    ASSERT_TRUE(s.client(1).submit(addPolygon(s.client(1).shown(), "two", 20)));
    // Both claimed polygon key 1 and point 1; the host takes one's first.
    s.toHost(0);
    s.toHost(1);
    s.settle();
    EXPECT_EQ(polygonNames(s.host.working()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(s.host.working().polygonIds, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(s.host.working().polygons.points.size(), 2u);
    EXPECT_EQ(s.host.renumbered, 1u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(s.client(i).pending().empty());
        EXPECT_TRUE(sameContent(s.client(i).shown(), s.host.working())) << i;
    }
}

TEST(TwoClientsMerge, AnUndoLeavesTheOthersChangeAndSaysSo) {
    Session s(sharedGroup());
    SessionClient& one = s.client(0);
    SessionClient& two = s.client(1);
    // Member 1 adds "mine" and a member to "shared".
    const Edit step = setGroups(one.shown(), {group("shared", 1, {41, 42}), group("mine", 2)}, {1, 2});
    Edit inverse;
    ASSERT_TRUE(one.submit(step, &inverse));
    s.settle();
    // Member 2 renames "shared".
    ASSERT_TRUE(two.submit(setGroups(two.shown(), {group("renamed", 1, {41, 42}), group("mine", 2)}, {1, 2})));
    s.settle();
    ASSERT_EQ(groupNames(one.shown()), (std::vector<std::string>{"renamed", "mine"}));
    const StepResult r = one.undoOrRedo(inverse, step);
    EXPECT_TRUE(r.sent) << r.error;
    EXPECT_EQ(r.leftMessage, "1 left as it is: group #1 (changed since by editor 2)");
    s.settle();
    EXPECT_EQ(groupNames(s.host.working()), (std::vector<std::string>{"renamed"}));
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(sameContent(s.client(i).shown(), s.host.working())) << i;
}

TEST(TwoClientsMerge, RandomListEditsConverge) {
    std::size_t renumbered = 0, commits = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Session s(sharedGroup());
        for (int i = 0; i < 300; ++i) {
            const std::size_t who = static_cast<std::size_t>(below(2));
            SessionClient& c = s.client(who);
            switch (below(4)) {
                case 0: {
                    if (!c.inStep())
                        break;
                    const MapDocument& doc = c.shown();
                    if (below(2) == 0 || doc.polygons.polygons.empty()) {
                        c.submit(addPolygon(doc, "p" + std::to_string(i), static_cast<float>(below(500))));
                    } else {
                        PolygonsOp o{
                            doc.polygons.version, doc.polygons.points, doc.polygons.polygons, doc.polygonIds, {}, {}};
                        const auto at = static_cast<std::size_t>(below(static_cast<int>(o.polygons.size())));
                        if (below(2) == 0) {
                            o.polygons.erase(o.polygons.begin() + static_cast<std::ptrdiff_t>(at));
                            o.ids.erase(o.ids.begin() + static_cast<std::ptrdiff_t>(at));
                        } else {
                            o.polygons[at].ambient[0] = static_cast<std::uint8_t>(below(255));
                        }
                        c.submit(Edit{"Polygon", {o}});
                    }
                    break;
                }
                case 1: {
                    if (!c.inStep())
                        break;
                    const MapDocument& doc = c.shown();
                    std::vector<map::Group> groups = doc.groupData.groups;
                    std::vector<std::uint32_t> keys = doc.groupIds;
                    if (below(2) == 0 || groups.empty()) {
                        std::uint32_t highest = 0;
                        for (const map::Group& g : groups)
                            highest = std::max(highest, g.id);
                        groups.push_back(group("g" + std::to_string(i), highest + 1));
                        keys.push_back(doc.nextGroupId);
                    } else {
                        const auto at = static_cast<std::size_t>(below(static_cast<int>(groups.size())));
                        groups[at].members.push_back(static_cast<std::uint32_t>(below(50)));
                        if (below(3) == 0) {
                            std::swap(groups.front(), groups.back());
                            std::swap(keys.front(), keys.back());
                        }
                    }
                    c.submit(setGroups(doc, std::move(groups), std::move(keys)));
                    break;
                }
                case 2:
                    if (!s.members[who].toHost.empty()) {
                        s.host.receive(s.members[who].id, s.members[who].toHost.front());
                        s.members[who].toHost.pop_front();
                    }
                    break;
                default: {
                    Packets& q = s.host.out[s.members[who].id];
                    if (!q.empty()) {
                        c.readMessages(q.front());
                        q.pop_front();
                    }
                }
            }
        }
        s.settle();
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(s.client(i).pending().empty()) << "seed " << seed;
            EXPECT_TRUE(sameContent(s.client(i).shown(), s.host.working())) << "seed " << seed << " member " << i;
        }
        renumbered += s.host.renumbered;
        commits += s.host.history.size() - 1;
    }
    EXPECT_GT(commits, 200u);
    EXPECT_GT(renumbered, 10u);
}

} // namespace
