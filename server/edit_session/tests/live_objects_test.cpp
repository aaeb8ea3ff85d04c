// Committed object edits in a real world loaded from the session's map:
// made, moved, remade and removed at once, script ids kept, and what the
// running world can't take waiting.
#include "live_world_fixture.h"
#include "server/edit_session/tests/director_test_access.h"

#include "server/world/handler_atom.h"
#include "server/world/world.h"

namespace qor::server::testing {
namespace {

using mapedit::Edit;

mapedit::DocObject thing(std::string type, float x, float y, std::uint32_t carrier = 0) {
    mapedit::DocObject o;
    o.typeName = std::move(type);
    o.header.detailsFlag = 0;
    o.header.x = x;
    o.header.y = y;
    o.carrier = carrier;
    return o;
}

class LiveObjectsTest : public LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        loadSessionMap();
        joinAs(1, "Ann", EditSessionDirector::Editor);
    }
    void commit(const Edit& edit) { director->commit(host, edit, 1, ++opId); }
    // The id the working copy gave the last object added.
    std::uint32_t lastId() const { return director->working().objects.rbegin()->first; }
    ServerObject* live(std::uint32_t id) {
        const auto it = EditSessionDirectorTestAccess::objectMap(*director).find(id);
        return it == EditSessionDirectorTestAccess::objectMap(*director).end() ? nullptr
                                                                               : world->objectById(it->second);
    }
    std::size_t liveCount(std::string_view type) const {
        std::size_t n = 0;
        for (const auto& [id, o] : world->objects)
            if (!o.deleted && o.typeAtom && atomName(o.typeAtom) == type)
                ++n;
        return n;
    }
    std::vector<mapedit::SessionProblem> problems() {
        std::vector<mapedit::SessionProblem> out;
        for (const auto& m : takeKind(1, SessionKind::Problem))
            out.push_back(mapedit::decodeSessionProblem(m.payload.data(), m.payload.size()));
        return out;
    }
    std::uint32_t opId = 0;
};

TEST_F(LiveObjectsTest, ABearWithTwoPotionsGoesLiveInOnePlacement) {
    const std::size_t before = liveCount("RedPotion");
    const std::uint32_t bear = director->working().nextObjectId;
    mapedit::AddObjectsOp add;
    mapedit::DocObject holder = thing("Bear", 900, 900);
    holder.header = mapedit::DocObject::defaultHeader();
    holder.header.details = map::ObjectDetails{};
    holder.header.details->onPickup = map::ScriptHandler{};
    holder.header.details->decay = 0;
    holder.header.x = holder.header.y = 900;
    add.objects.push_back({bear, holder});
    add.objects.push_back({bear + 1, thing("RedPotion", 900, 900, bear)});
    add.objects.push_back({bear + 2, thing("RedPotion", 900, 900, bear)});
    commit(Edit{"Place", {add}});
    ServerObject* made = live(bear);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(atomName(made->typeAtom), "Bear");
    EXPECT_EQ(made->inventory.size(), 2u);
    EXPECT_EQ(liveCount("RedPotion"), before + 2);
    // Only the outermost object is mapped.
    EXPECT_FALSE(EditSessionDirectorTestAccess::objectMap(*director).contains(bear + 1));
    EXPECT_TRUE(director->dirty());

    // A move only moves it; its script id stays.
    made->scriptId = 4242;
    const std::uint32_t worldId = made->id;
    commit(Edit{"Move", {mapedit::MoveObjectsOp{{{bear, 1000, 1010}}}}});
    ASSERT_EQ(live(bear), made);
    EXPECT_EQ(made->id, worldId);
    EXPECT_FLOAT_EQ(made->x, 1000);
    EXPECT_FLOAT_EQ(made->y, 1010);
    EXPECT_EQ(made->scriptId, 4242u);

    // Removing it takes what it carries along.
    commit(Edit{"Remove", {mapedit::RemoveObjectsOp{{bear}}}});
    EXPECT_FALSE(EditSessionDirectorTestAccess::objectMap(*director).contains(bear));
    EXPECT_TRUE(made->deleted);
    for (const std::uint32_t potion : made->inventory)
        EXPECT_TRUE(world->objectById(potion)->deleted);
}

TEST_F(LiveObjectsTest, RemakingKeepsOrReportsScriptIds) {
    const std::uint32_t bear = director->working().nextObjectId;
    commit(Edit{"Place", {mapedit::AddObjectsOp{{{bear, thing("Bear", 900, 900)}}}}});
    ASSERT_NE(live(bear), nullptr);
    take(1);

    // The record gives no script id of its own that differs: the old one comes back.
    live(bear)->scriptId = 7;
    mapedit::DocObject changed = director->working().objects.at(bear);
    changed.header.y = 920;
    changed.header.detailsFlag = 0;
    ServerObject* first = live(bear);
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    ServerObject* second = live(bear);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->deleted);
    EXPECT_EQ(second->scriptId, 7u);

    // The record names script id 9 of its own: it wins, and the loss of 7
    // is reported to everyone.
    take(1);
    changed.header.scriptId = 9;
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    EXPECT_EQ(live(bear)->scriptId, 9u);
    auto reported = problems();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].text, " (object " + std::to_string(bear) +
                                    ") now has script id 9 (its record's): scripts holding its old id 7 find nothing");
    // Made again from a record without one, it keeps 9 and the problem goes.
    changed.header.scriptId = 0;
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    EXPECT_EQ(live(bear)->scriptId, 9u);
    reported = problems();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported[0].present);
    second = live(bear);

    // Another live object holding the same id: "shares script id", naming
    // the first other object.
    ServerObject* other = nullptr;
    for (auto& [id, o] : world->objects)
        if (&o != second && !o.deleted && !(o.flags & object_flag::DESTROYED)) {
            other = &o;
            break;
        }
    ASSERT_NE(other, nullptr);
    const std::uint32_t shared = second->scriptId;
    other->scriptId = shared;
    take(1);
    changed.header.y = 940;
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    const auto p = problems();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].present);
    EXPECT_EQ(p[0].text, " (object " + std::to_string(bear) + ") shares script id " + std::to_string(shared) +
                             " with " + std::string(atomName(other->name)) + ": a script holding it may find either");
    EXPECT_TRUE(logged("session problem: " + p[0].text));

    // Setting the same text again sends nothing; withdrawing twice sends once.
    director->setProblem(host, bear, p[0].text);
    EXPECT_TRUE(problems().empty());
    director->setProblem(host, bear, {});
    director->setProblem(host, bear, {});
    const auto withdrawn = problems();
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_FALSE(withdrawn[0].present);
}

TEST_F(LiveObjectsTest, BusyObjectsWaitAndComeBack) {
    const std::uint32_t bear = director->working().nextObjectId;
    commit(Edit{"Place", {mapedit::AddObjectsOp{{{bear, thing("Bear", 900, 900)}}}}});
    ServerObject* first = live(bear);
    ASSERT_NE(first, nullptr);

    // Dead: the change waits, and the step leaves it waiting while it stays dead.
    first->flags |= object_flag::DEAD;
    mapedit::DocObject changed = director->working().objects.at(bear);
    changed.header.y = 930;
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    EXPECT_TRUE(EditSessionDirectorTestAccess::remakeWaits(*director).contains(bear));
    EXPECT_EQ(live(bear), first);
    step();
    EXPECT_TRUE(EditSessionDirectorTestAccess::remakeWaits(*director).contains(bear));
    // Alive again: the next step remakes it.
    first->flags &= ~object_flag::DEAD;
    step();
    EXPECT_FALSE(EditSessionDirectorTestAccess::remakeWaits(*director).contains(bear));
    ASSERT_NE(live(bear), nullptr);
    EXPECT_NE(live(bear), first);
    EXPECT_NEAR(live(bear)->y, 930, 1);

    // A live object destroyed in the game leaves the waiting set: only a
    // publish brings it back.
    ServerObject* second = live(bear);
    second->flags |= object_flag::DEAD;
    changed.header.y = 950;
    commit(Edit{"Change", {mapedit::ReplaceObjectsOp{{{bear, changed}}}}});
    EXPECT_TRUE(EditSessionDirectorTestAccess::remakeWaits(*director).contains(bear));
    second->flags |= object_flag::DESTROYED;
    step();
    EXPECT_FALSE(EditSessionDirectorTestAccess::remakeWaits(*director).contains(bear));
}

TEST_F(LiveObjectsTest, ScenerySeenFromTheMapWaitsForAFullPublish) {
    // A barrel is drawn by every client from its own map: moving it leaves
    // the running world alone until a full publish; undoing the move drops
    // the wait again.
    std::uint32_t barrel = 0;
    for (const auto& [id, o] : director->working().objects)
        if (o.typeName == "Barrel" && o.carrier == 0)
            barrel = id;
    if (barrel == 0) {
        const std::uint32_t id = director->working().nextObjectId;
        commit(Edit{"Place", {mapedit::AddObjectsOp{{{id, thing("Barrel", 500, 500)}}}}});
        barrel = id;
        EXPECT_FALSE(EditSessionDirectorTestAccess::objectMap(*director).contains(barrel));
    }
    const mapedit::DocObject before = director->working().objects.at(barrel);
    const bool wasDirty = director->dirty();
    commit(Edit{"Move", {mapedit::MoveObjectsOp{{{barrel, before.header.x + 40, before.header.y}}}}});
    EXPECT_TRUE(EditSessionDirectorTestAccess::fullPublishWaits(*director).contains(barrel));
    EXPECT_EQ(director->dirty(), wasDirty) << "nothing live changed";
    if (director->base().objects.contains(barrel)) {
        commit(Edit{"Move", {mapedit::MoveObjectsOp{{{barrel, before.header.x, before.header.y}}}}});
        EXPECT_FALSE(EditSessionDirectorTestAccess::fullPublishWaits(*director).contains(barrel));
    }
}

TEST(SameObject, CarriedChainsPast64CountAsDifferent) {
    mapedit::MapDocument doc;
    doc.objects.emplace(1, thing("Bear", 10, 10));
    for (std::uint32_t id = 2; id <= 70; ++id)
        doc.objects.emplace(id, thing("RedPotion", 10, 10, id - 1));
    EXPECT_FALSE(sameObject(doc, doc, 1, 0));
    EXPECT_TRUE(sameObject(doc, doc, 10, 0));
    EXPECT_TRUE(sameObject(doc, doc, 999, 0)) << "absent from both";
    mapedit::MapDocument other = doc;
    other.objects.at(60).header.x = 11;
    EXPECT_FALSE(sameObject(doc, other, 50, 0));
    other.objects.erase(70);
    EXPECT_FALSE(sameObject(doc, other, 70, 0));
}

} // namespace
} // namespace qor::server::testing
